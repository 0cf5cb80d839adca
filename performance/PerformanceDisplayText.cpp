/*
 * Tries the whole string as UTF-8 and, on any decoding error, starts over and maps every byte
 * separately, so one result never mixes the two encodings.
 */
#include "performance/PerformanceDisplayText.h"

#include <QStringDecoder>

namespace {
// Windows-1252 where it differs from Latin-1; the five unassigned bytes keep their Latin-1 meaning.
constexpr char16_t cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
} // namespace

QString PerformanceDisplayText(const std::string& bytes)
{
    // Stateless makes a sequence cut off at the end of the bytes an error instead of input to be
    // continued.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    if (!utf8.hasError())
        return text;
    text.clear();
    text.reserve(qsizetype(bytes.size()));
    // The unsigned type keeps bytes from 0x80 up positive for the range test: 0x80 takes entry 0,
    // U+20AC, while 0xE9 stays U+00E9.
    for (unsigned char c : bytes)
        text.append(QChar(c >= 0x80 && c < 0xA0 ? cp1252High[c - 0x80] : char16_t(c)));
    return text;
}
