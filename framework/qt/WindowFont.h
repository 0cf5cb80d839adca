// The font every window of the program is laid out for; each window sets it on itself, so a window shows
// the same whoever creates it.
#pragma once

#include <QFont>

inline QFont WindowFont()
{
    QFont font("Calibri");
    font.setPixelSize(13);
    return font;
}
