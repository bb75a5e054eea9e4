#pragma once
// A label's text in a colour of its own, whatever the style's palette.

#include <QColor>

class QLabel;

void SetTextColour(QLabel* label, const QColor& colour);
