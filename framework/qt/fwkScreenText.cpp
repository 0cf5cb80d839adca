/*
 * Converts stored bytes to a QString and back, with UTF-8 as the form in between both ways.
 */
#include "framework/qt/fwkScreenText.h"

#include "framework/fwkText.h"

QString ScreenText(std::string_view bytes)
{
    const std::string text = ScreenTextFromBytes(bytes);
    // Passing the length keeps text after an embedded zero byte, where a bare pointer would stop.
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QString ScreenText(std::string_view bytes, ByteReading reading, size_t byteLimit)
{
    const std::string text = ScreenTextFromBytes(bytes, reading, byteLimit);
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

std::string ScreenTextBytes(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return BytesFromScreenText(std::string_view(utf8.constData(), size_t(utf8.size())));
}
