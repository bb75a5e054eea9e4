#pragma once
// The recorder window's 48 × 48 picture of a microphone, drawn rather than
// shipped so it follows the display's scale.

#include <QPixmap>

QPixmap MicrophoneImage();
