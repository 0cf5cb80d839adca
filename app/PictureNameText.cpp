/*
 * Converts quiz bytes to screen text and back, trying UTF-8 before Windows-1252. The way back
 * tests its Windows-1252 result with the same decoder that the way out uses, so both have to go on
 * sharing decodeUtf8, or a shown name could come back as bytes that read differently.
 */
#include "app/PictureNameText.h"

#include <QStringDecoder>
#include <array>

namespace {
// Windows-1252 bytes 0x80-0x9F; the five bytes the code page leaves undefined stand for themselves, as
// Windows converts them.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Stateless makes a sequence cut off at the end an error instead of waiting for more input. On
// failure text may hold a partial result, which the caller has to clear.
bool decodeUtf8(const std::string& bytes, QString& text)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    text = decoder.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    return !decoder.hasError();
}
} // namespace

QString QuizTextToDisplay(const std::string& bytes)
{
    QString text;
    if (decodeUtf8(bytes, text))
        return text;
    text.clear();
    text.reserve(qsizetype(bytes.size()));
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        // Outside 0x80-0x9F a Windows-1252 byte equals its code point.
        text += (b >= 0x80 && b <= 0x9F) ? QChar(kHighControls[b - 0x80]) : QChar(b);
    }
    return text;
}

std::string DisplayTextToQuizBytes(const QString& text)
{
    std::string windows;
    windows.reserve(size_t(text.size()));
    bool representable = true;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            windows += char(u);
            continue;
        }
        size_t i = 0;
        while (i < kHighControls.size() && kHighControls[i] != u)
            ++i;
        if (i == kHighControls.size()) {
            representable = false;
            break;
        }
        windows += char(0x80 + i);
    }
    // The single byte 0xE9 for "é" is not valid UTF-8, so it is returned. The text "Ã©" gives C3
    // A9, which would be shown as "é", so it is returned as UTF-8 instead.
    QString shown;
    // Only bytes that are not valid UTF-8 were shown as Windows-1252.
    if (representable && !decodeUtf8(windows, shown))
        return windows;
    const QByteArray utf8 = text.toUtf8();
    return std::string(utf8.constData(), size_t(utf8.size()));
}
