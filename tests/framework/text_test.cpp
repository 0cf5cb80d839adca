/*
 * Checks how stored bytes, read as UTF-8 or Windows-1252, become UTF-8 screen text, and how screen
 * text turns back into bytes. Table rows drive both directions and the cutting at a byte limit; a
 * loop over limits then checks general properties of the cut, and the last tests cover UTF-8
 * validity and ASCII-only letter case. The tables compare strings through hex(), so a failure
 * prints byte values instead of unreadable text. The tests share no state.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "framework/fwkText.h"

using namespace std::string_literals;

namespace {
std::string hex(std::string_view bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // The loop variable is unsigned because a plain char may be signed: 0xE9 would then be
    // negative and index outside the digits. As unsigned, it gives 14 and 9, so "E9 ".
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
        // These are std::string, not char pointers, so that the row with an embedded NUL keeps its
        // full length; its literals need the s suffix for the same reason.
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
        // Starts from the expected screen text, not the computed one, so a fault in one direction
        // does not hide or cause a failure in the other.
        const std::string back = BytesFromScreenText(row.screen);
        EXPECT_EQ(hex(back), hex(row.back));
        EXPECT_EQ(hex(ScreenTextFromBytes(back)), hex(row.screen)); // what is given back shows alike
    }
}

// Each row: stored bytes, the byte limit, and the screen text of what is shown.
TEST(Text, ScreenTextWithinAByteLimit)
{
    // U+2026 in UTF-8. Its three bytes do not count against the limit: "abcde" cut at 4 gives
    // seven bytes.
    const std::string ellipsis = "\xE2\x80\xA6";
    struct Row {
        const char* what;
        std::string bytes;
        // Counts stored bytes, not screen bytes: the five bytes "caf\xE9\x80" fit a limit of 5
        // although they take eight bytes on screen.
        size_t limit;
        std::string screen;
    } rows[] = {
        {"empty", "", 0, ""},
        {"nothing shown", "a", 0, ellipsis},
        {"below the limit", "abc", 4, "abc"},
        {"at the limit", "abcd", 4, "abcd"},
        {"above the limit", "abcde", 4, "abcd" + ellipsis},
        {"character at the limit", "ab\xE2\x82\xAC", 5, "ab\xE2\x82\xAC"},
        {"character across the limit", "ab\xE2\x82\xAC", 4, "ab" + ellipsis},
        {"character just after the limit", "ab\xE2\x82\xAC", 2, "ab" + ellipsis},
        {"four-byte character across the limit", "a\xF0\x9F\x98\x80z", 4, "a" + ellipsis},
        {"Windows-1252", "caf\xE9\x80!", 5, "caf\xC3\xA9\xE2\x82\xAC" + ellipsis},
        {"Windows-1252 at the limit", "caf\xE9\x80", 5, "caf\xC3\xA9\xE2\x82\xAC"},
        // The shown part alone would be UTF-8; the whole text is not, and decides.
        {"read as the whole", "\xC3\xA9\xFF", 2, "\xC3\x83\xC2\xA9" + ellipsis},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(hex(ScreenTextFromBytes(row.bytes, row.limit)), hex(row.screen));
    }
    // A part of a longer text reads as that text says.
    EXPECT_EQ(hex(ScreenTextFromBytes("\xC3\xA9", ByteReading::Windows1252, 9)), hex("\xC3\x83\xC2\xA9"));
    EXPECT_EQ(ReadingOfBytes("\xC3\xA9"), ByteReading::Utf8);
    // FF cannot occur in UTF-8, so one such byte turns the reading of the whole text.
    EXPECT_EQ(ReadingOfBytes("\xC3\xA9\xFF"), ByteReading::Windows1252);
}

// Whatever the limit, what is shown is the start of the whole screen text, in whole characters.
TEST(Text, CutScreenTextIsTheStartOfTheWhole)
{
    const std::string ellipsis = "\xE2\x80\xA6";
    for (std::string_view bytes : {"a\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80.", "caf\xE9\x80\x93x\xC3\xA9"}) {
        const std::string whole = ScreenTextFromBytes(bytes);
        // Runs one past the size, so that the limits just below, at and above the full length are
        // all tried.
        for (size_t limit = 0; limit <= bytes.size() + 1; ++limit) {
            SCOPED_TRACE(hex(bytes) + "limit " + std::to_string(limit));
            std::string shown = ScreenTextFromBytes(bytes, limit);
            EXPECT_TRUE(IsValidUtf8(shown));
            if (limit >= bytes.size()) {
                EXPECT_EQ(shown, whole);
                continue;
            }
            // An assertion that ends the test, because the subtraction below would wrap around on
            // a shorter string and substr would throw.
            ASSERT_GE(shown.size(), ellipsis.size());
            EXPECT_EQ(shown.substr(shown.size() - ellipsis.size()), ellipsis);
            shown.resize(shown.size() - ellipsis.size());
            EXPECT_EQ(whole.substr(0, shown.size()), shown);
            // In the first text, a limit of 4 has room for "a" and the two-byte character but not
            // for the three-byte one after them, so three stored bytes are shown.
            EXPECT_LE(BytesFromScreenText(shown).size(), limit);
        }
    }
}

TEST(Text, Utf8Validity)
{
    // Edges of the valid ranges, such as U+0080, U+FFFF and U+10FFFF. The literal before "a" is
    // split because a is a hex digit and would be read as part of the escape.
    for (std::string_view valid : {"", "plain", "\xC2\x80", "\xEF\xBB\xBF" "a", "\xEF\xBF\xBF", "\xF4\x8F\xBF\xBF"})
        EXPECT_TRUE(IsValidUtf8(valid)) << hex(valid);
    // A lone continuation byte, overlong forms of two, three and four bytes (C1 BF would spell
    // U+007F), a value past U+10FFFF, sequences cut short, and a byte UTF-8 never uses.
    for (std::string_view invalid : {"\x80", "\xC1\xBF", "\xE0\x9F\xBF", "\xF0\x8F\xBF\xBF", "\xF5\x80\x80\x80",
                                     "\xE2\x82", "\xE2\x82" "a", "\xFF"})
        EXPECT_FALSE(IsValidUtf8(invalid)) << hex(invalid);
}

TEST(Text, NoScreenTextComesBackUnchanged)
{
    // The final FF makes this invalid UTF-8, so even the well-formed C3 A9 before it is not turned
    // into E9.
    EXPECT_EQ(BytesFromScreenText("caf\xC3\xA9\xFF"), "caf\xC3\xA9\xFF");
}

TEST(Text, AsciiCaseOnly)
{
    // The characters { ` @ [ are direct neighbours of the letter ranges and catch a range check
    // that is off by one.
    EXPECT_EQ(UpperCaseAscii("a\xE9z-Q{`@["), "A\xE9Z-Q{`@[");
    EXPECT_TRUE(EqualsIgnoringAsciiCase("Patch0001", "PATCH0001"));
    EXPECT_FALSE(EqualsIgnoringAsciiCase("\xE9", "\xC9"));
    // These differ only in bit 0x20, just as upper and lower case letters do, so comparing with
    // that bit masked out would wrongly match them.
    EXPECT_FALSE(EqualsIgnoringAsciiCase("@", "`"));
    EXPECT_FALSE(EqualsIgnoringAsciiCase("ab", "abc"));
}
