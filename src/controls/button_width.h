#pragma once
// Fixed-place forms give a push button its width where it is made; a longer
// text in another language widens it, so the text is never cut.

class QPushButton;

// The larger of width and what the button's text and icon need inside the
// style's margin and frame. Unlike the size hint, no least width of the style
// for any button with a text widens a short one.
int FittingWidth(const QPushButton& button, int width);
