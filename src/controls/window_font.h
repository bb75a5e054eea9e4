#pragma once
// The font every window of the program uses: a Chinese UI face at the pixel
// size the fixed layouts were drawn for, whichever CJK font is installed.

#include <QFont>

inline QFont WindowFont()
{
    QFont font;
    font.setFamilies({ QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
        QStringLiteral("Droid Sans Fallback") });
    font.setPixelSize(12);
    return font;
}
