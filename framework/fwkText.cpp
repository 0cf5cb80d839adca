/*
 * Converts stored bytes to the UTF-8 the screen shows and back, and holds the ASCII-only case
 * rules and the parsing of count lines. Both directions rest on decodeAt: IsValidUtf8 runs it over
 * a whole text, and the verdict chooses between UTF-8 and Windows-1252. The way back tries
 * Windows-1252 first and keeps that result only if the forward conversion would read it as
 * Windows-1252 again.
 */
#include "framework/fwkText.h"

#include <cstdint>

namespace {
// Windows-1252 0x80-0x9F; the five undefined codes map to themselves as C1 controls, as Windows
// converts them.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Length of the well-formed sequence at bytes[i] and its code point; 0 when there is none.
size_t decodeAt(std::string_view bytes, size_t i, char32_t& c)
{
    // i must be below bytes.size(). c may hold a partial value when 0 is returned, so it counts
    // only with a length above 0.
    const uint8_t b = uint8_t(bytes[i]);
    if (b < 0x80) {
        c = b;
        return 1;
    }
    size_t length;
    // C0 and C1 are left out because they could only begin overlong forms of ASCII characters.
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
        c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        c = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        c = b & 0x07;
    } else {
        return 0;
    }
    if (bytes.size() - i < length)
        return 0;
    for (size_t k = 1; k < length; ++k) {
        const uint8_t cont = uint8_t(bytes[i + k]);
        if ((cont & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (cont & 0x3F);
    }
    // The loop checks only the form of the bytes: E0 80 80 gets through it with c = 0 and is
    // refused here as overlong, and ED A0 80 (U+D800) as a surrogate.
    if ((length == 3 && c < 0x800) || (length == 4 && (c < 0x10000 || c > 0x10FFFF)) || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return length;
}

// Writes three bytes at most, so c must not exceed U+FFFF; the callers pass only Windows-1252
// characters and the ellipsis.
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// The Windows-1252 byte of a code point, or -1 when the code page has none.
int windows1252Byte(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return int(c);
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == c)
            return 0x80 + i;
    return -1;
}
} // namespace

std::string UpperCaseAscii(std::string text)
{
    for (char& c : text)
        c = UpperAscii(c);
    return text;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (UpperAscii(a[i]) != UpperAscii(b[i]))
            return false;
    return true;
}

bool ParseCountText(std::string_view text, int32_t& value)
{
    const bool negative = !text.empty() && text.front() == '-';
    if (negative)
        text.remove_prefix(1);
    if (text.empty())
        return false;
    int64_t number = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        // number is at most 2147483647 before this step, so the result fits 64 bits; the check
        // after it ends a long run of digits before it can overflow.
        number = number * 10 + (c - '0');
        if (number > INT32_MAX)
            return false;
    }
    // "-0" passes as 0, "-5" is refused.
    if (negative && number != 0)
        return false;
    value = int32_t(number);
    return true;
}

bool IsValidUtf8(std::string_view bytes)
{
    char32_t c;
    for (size_t i = 0; i < bytes.size();) {
        const size_t length = decodeAt(bytes, i, c);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

ByteReading ReadingOfBytes(std::string_view bytes)
{
    return IsValidUtf8(bytes) ? ByteReading::Utf8 : ByteReading::Windows1252;
}

std::string ScreenTextFromBytes(std::string_view bytes)
{
    return ScreenTextFromBytes(bytes, ReadingOfBytes(bytes), bytes.size());
}

std::string ScreenTextFromBytes(std::string_view bytes, size_t byteLimit)
{
    return ScreenTextFromBytes(bytes, ReadingOfBytes(bytes), byteLimit);
}

std::string ScreenTextFromBytes(std::string_view bytes, ByteReading reading, size_t byteLimit)
{
    const bool cut = bytes.size() > byteLimit;
    std::string_view shown = bytes.substr(0, byteLimit);
    std::string out;
    if (reading == ByteReading::Utf8) {
        // Back over the continuation bytes of a character the limit splits.
        size_t end = shown.size();
        // When cut is set, end starts at byteLimit, which lies inside bytes, so bytes[end] can be
        // read. With C3 A9 and a limit of 1, bytes[1] is a continuation byte, end drops to 0 and
        // only the ellipsis is shown.
        if (cut)
            while (end > 0 && (uint8_t(bytes[end]) & 0xC0) == 0x80)
                --end;
        out.assign(shown.substr(0, end));
    } else {
        out.reserve(shown.size() * 2);
        for (char ch : shown) {
            const uint8_t b = uint8_t(ch);
            if (b < 0x80)
                out += ch;
            else if (b < 0xA0)
                appendUtf8(out, kCp1252High[b - 0x80]);
            else
                appendUtf8(out, b);
        }
    }
    if (cut)
        appendUtf8(out, 0x2026);
    return out;
}

std::string BytesFromScreenText(std::string_view text)
{
    // U+00E9 (C3 A9) becomes the single byte E9, which is not valid UTF-8 and is returned. U+00C3
    // U+00A9 would become C3 A9, which shows as U+00E9, so that text keeps its UTF-8 bytes.
    std::string windows;
    windows.reserve(text.size());
    char32_t c;
    for (size_t i = 0; i < text.size();) {
        const size_t length = decodeAt(text, i, c);
        const int byte = length ? windows1252Byte(c) : -1;
        // One malformed or unmappable character returns the whole text as it came, so the two
        // encodings are not mixed in one result.
        if (byte < 0)
            return std::string(text);
        windows += char(byte);
        i += length;
    }
    // Only bytes that are not valid UTF-8 were shown as Windows-1252.
    if (IsValidUtf8(windows))
        return std::string(text);
    return windows;
}
