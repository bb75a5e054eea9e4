#pragma once
// Enabling a group's controls as one: a group box's or a page's.

class QWidget;

// Sets the enabled state of every control directly inside container and of
// every control inside a plain panel (a QFrame) found there; not of container.
void EnableControls(QWidget* container, bool enabled);
