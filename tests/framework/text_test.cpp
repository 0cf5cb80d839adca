#include <gtest/gtest.h>

#include <string_view>

#include "framework/fwkText.h"

using namespace std::string_literals;

namespace {
std::string hex(std::string_view bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
        out += ' ';
    }
    return out;
}
} // namespace

// Each row: stored bytes, the UTF-8 the screen shows for them, and the bytes that screen text gives back.
TEST(Text, BytesToScreenAndBack)
{
    struct Row {
        const char* what;
        std::string bytes, screen, back;
    } rows[] = {
        {"empty", "", "", ""},
        {"ASCII", "a b\\c.bmp", "a b\\c.bmp", "a b\\c.bmp"},
        {"NUL kept", "a\0\xE9"s, "a\0\xC3\xA9"s, "a\0\xE9"s},
        {"Windows-1252", "caf\xE9\x80.bmp", "caf\xC3\xA9\xE2\x82\xAC.bmp", "caf\xE9\x80.bmp"},
        {"Windows-1252 quotes", "\x80 \x93quoted\x94", "\xE2\x82\xAC \xE2\x80\x9Cquoted\xE2\x80\x9D",
         "\x80 \x93quoted\x94"},
        {"undefined Windows-1252 bytes", "\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D",
         "\x81\x8D\x8F\x90\x9D"},
        // Both spellings show alike; the Windows-1252 one is given back.
        {"UTF-8 inside Windows-1252", "caf\xC3\xA9", "caf\xC3\xA9", "caf\xE9"},
        // Its Windows-1252 bytes would be valid UTF-8 and show as something else.
        {"UTF-8 whose Windows-1252 bytes are UTF-8", "\xC3\x83\xC2\xA9", "\xC3\x83\xC2\xA9", "\xC3\x83\xC2\xA9"},
        {"UTF-8 outside Windows-1252", "\xE6\x97\xA5.gif", "\xE6\x97\xA5.gif", "\xE6\x97\xA5.gif"},
        {"UTF-8 partly outside Windows-1252", "\xC3\xA9\xE6\x97\xA5", "\xC3\xA9\xE6\x97\xA5", "\xC3\xA9\xE6\x97\xA5"},
        {"UTF-8 four bytes", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"UTF-8 C1 control", "\xC2\x80", "\xC2\x80", "\xC2\x80"},
        {"overlong UTF-8", "\xC0\xAF", "\xC3\x80\xC2\xAF", "\xC0\xAF"},
        {"cut UTF-8", "a\xC3", "a\xC3\x83", "a\xC3"},
        {"UTF-8 surrogate", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC", "\xED\xA0\x80"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xE2\x82\xAC\xE2\x82\xAC", "\xF4\x90\x80\x80"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string screen = ScreenTextFromBytes(row.bytes);
        EXPECT_EQ(hex(screen), hex(row.screen));
        const std::string back = BytesFromScreenText(row.screen);
        EXPECT_EQ(hex(back), hex(row.back));
        EXPECT_EQ(hex(ScreenTextFromBytes(back)), hex(row.screen)); // what is given back shows alike
    }
}

TEST(Text, Utf8Validity)
{
    for (std::string_view valid : {"", "plain", "\xC2\x80", "\xEF\xBB\xBF" "a", "\xEF\xBF\xBF", "\xF4\x8F\xBF\xBF"})
        EXPECT_TRUE(IsValidUtf8(valid)) << hex(valid);
    for (std::string_view invalid : {"\x80", "\xC1\xBF", "\xE0\x9F\xBF", "\xF0\x8F\xBF\xBF", "\xF5\x80\x80\x80",
                                     "\xE2\x82", "\xE2\x82" "a", "\xFF"})
        EXPECT_FALSE(IsValidUtf8(invalid)) << hex(invalid);
}

TEST(Text, NoScreenTextComesBackUnchanged)
{
    EXPECT_EQ(BytesFromScreenText("caf\xC3\xA9\xFF"), "caf\xC3\xA9\xFF");
}

TEST(Text, AsciiCaseOnly)
{
    EXPECT_EQ(UpperCaseAscii("a\xE9z-Q{`@["), "A\xE9Z-Q{`@[");
    EXPECT_TRUE(EqualsIgnoringAsciiCase("Patch0001", "PATCH0001"));
    EXPECT_FALSE(EqualsIgnoringAsciiCase("\xE9", "\xC9"));
    EXPECT_FALSE(EqualsIgnoringAsciiCase("@", "`"));
    EXPECT_FALSE(EqualsIgnoringAsciiCase("ab", "abc"));
}
