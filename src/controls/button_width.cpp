/*
 * Gives a push button the larger of a requested width and the width its content needs: the text's
 * advance, plus the icon and its gap, plus the style's button margin and twice its frame width.
 */
#include "controls/button_width.h"

#include <QPushButton>
#include <QStyle>
#include <algorithm>

int FittingWidth(const QPushButton& button, int width)
{
    int content = button.fontMetrics().horizontalAdvance(button.text());
    if (!button.icon().isNull())
        content += button.iconSize().width() + 4; // Qt's gap between icon and text
    const QStyle* style = button.style();
    const int needed = content + style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, &button)
        + 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &button);
    return std::max(width, needed);
}
