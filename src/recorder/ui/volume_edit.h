#pragma once
// The recorder window's volume spin boxes: 10 to 100 in steps of 10.

class QSpinBox;
class QWidget;

QSpinBox* VolumeEdit(const char* name, int value, QWidget* parent);
