// Text rules every layer shares: case rules that touch the ASCII letters only, the count lines of the
// quiz and history files, and the conversion between the bytes the program keeps and the UTF-8 text the
// screen shows. Nothing here fails: every
// byte string has a screen form, and every screen text has bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

constexpr char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// Upper-cases the ASCII letters a to z only; every other byte stays.
std::string UpperCaseAscii(std::string text);

// Byte-for-byte equality with a-z and A-Z taken as the same letter.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

// A count line of the quiz and history files: decimal digits (at least one, leading zeros allowed however
// many), optionally after one minus sign when the value is 0, value at most 2147483647. False, with value
// unchanged, for anything else.
bool ParseCountText(std::string_view text, int32_t& value);

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, no cut sequence.
bool IsValidUtf8(std::string_view bytes);

// How stored bytes read on the screen: valid UTF-8 as UTF-8, anything else as Windows-1252 (whose five
// undefined bytes stand for the C1 controls of the same number). Decided on a whole text, so that every
// part of it reads as it does in the whole.
enum class ByteReading { Utf8, Windows1252 };
ByteReading ReadingOfBytes(std::string_view bytes);

// The bytes as UTF-8 for the screen, read as ReadingOfBytes says.
std::string ScreenTextFromBytes(std::string_view bytes);

// The screen form of at most the first `byteLimit` bytes, cut where a character starts and ending with
// an ellipsis (U+2026) when anything was left out. Only the shown part is converted, so a huge text
// costs little more than its check; `reading` is that of the whole text the bytes belong to.
std::string ScreenTextFromBytes(std::string_view bytes, size_t byteLimit);
std::string ScreenTextFromBytes(std::string_view bytes, ByteReading reading, size_t byteLimit);

// The bytes ScreenTextFromBytes shows as `text` (UTF-8). Where two byte strings show alike, the
// Windows-1252 one is given, as files made on Windows have it; text that Windows-1252 cannot carry
// comes back as UTF-8. A text that is not valid UTF-8 is no screen text and comes back unchanged.
std::string BytesFromScreenText(std::string_view text);
