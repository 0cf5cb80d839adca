#include "framework/fwkLines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> linesOf(std::string_view text)
{
    std::vector<std::string> lines;
    LineSplitter splitter(text);
    while (!splitter.AtEnd())
        lines.emplace_back(splitter.Next());
    return lines;
}

using Lines = std::vector<std::string>;

TEST(LineSplitterTest, EveryLineEndEndsALine)
{
    const struct {
        std::string text;
        Lines lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb\nc", {"a", "b", "c"}},
        {"a\n\rb", {"a", "", "b"}},           // LF then CR: two line ends
        {"a\r\r\nb", {"a", "", "b"}},         // CR, then CR LF
        {"\r\n\r\n", {"", ""}},
        {"a\r", {"a"}},                       // a last CR is the last line's end
        {"a\r\n\n", {"a", ""}},
        {" \t \r\nx", {" \t ", "x"}},        // blanks are kept
        {std::string("a\0b\r\n", 5), {std::string("a\0b", 3)}},
        {"\x1A\r\n", {"\x1A"}},               // the end-of-file mark is for a reader to decide on
    };
    for (const auto& c : cases)
        EXPECT_EQ(linesOf(c.text), c.lines) << testing::PrintToString(c.text);
}

TEST(LineSplitterTest, MixedEndsOverALongTextMatchAByteByByteSplit)
{
    // CRs far from LFs and the other way round exercise the remembered search places.
    std::string text;
    Lines expected;
    for (int i = 0; i < 3000; ++i) {
        std::string line(size_t(i % 97), char('a' + i % 26));
        expected.push_back(line);
        text += line;
        text += i % 500 < 250 ? "\n" : (i % 3 == 0 ? "\r" : "\r\n");
    }
    EXPECT_EQ(linesOf(text), expected);
}

TEST(LineSplitterTest, PositionIsWhereTheNextLineStarts)
{
    LineSplitter splitter("ab\r\ncd\ref");
    EXPECT_EQ(splitter.Position(), 0u);
    splitter.Next();
    EXPECT_EQ(splitter.Position(), 4u);
    splitter.Next();
    EXPECT_EQ(splitter.Position(), 7u);
    EXPECT_EQ(splitter.Next(), "ef");
    EXPECT_EQ(splitter.Position(), 9u);
    EXPECT_TRUE(splitter.AtEnd());
    EXPECT_EQ(splitter.Next(), "");
}

} // namespace
