/*
 * Checks how text of unknown encoding is turned into UTF-8: bytes that already form valid UTF-8
 * stay as they are, others are read as Windows-1252. It also covers the rule that takes a quiz
 * path from the first argument.
 */
#include <gtest/gtest.h>

#include "app/core/CommandLineQuiz.h"
#include "app/core/DisplayText.h"

TEST(DisplayText, Utf8StaysAndOtherBytesAreWindows1252)
{
    EXPECT_EQ(DisplayTextUtf8("plain"), "plain");
    EXPECT_EQ(DisplayTextUtf8("caf\xc3\xa9"), "caf\xc3\xa9");
    // A lone E9 starts a sequence that never continues, so the text is not UTF-8 and the byte
    // becomes C3 A9, the same letter as above.
    EXPECT_EQ(DisplayTextUtf8("caf\xe9"), "caf\xc3\xa9");
    EXPECT_EQ(DisplayTextUtf8("\x80 \x93quoted\x94"), "\xe2\x82\xac \xe2\x80\x9cquoted\xe2\x80\x9d");
    EXPECT_FALSE(IsValidUtf8("\xc0\xaf"));         // overlong
    EXPECT_FALSE(IsValidUtf8("\xed\xa0\x80"));     // surrogate
    EXPECT_FALSE(IsValidUtf8("\xf4\x90\x80\x80")); // above U+10FFFF
    EXPECT_FALSE(IsValidUtf8("\xe2\x82"));         // cut short
    EXPECT_TRUE(IsValidUtf8("\xf0\x9f\x98\x80"));
}

TEST(CommandLineQuiz, FirstArgumentWithTheQuizExtension)
{
    EXPECT_EQ(CommandLineQuizPath({"/q/Capitals.ZEB"}, "/start"), "/q/Capitals.ZEB");
    EXPECT_EQ(CommandLineQuizPath({"quiz.zeb"}, "/start"), "/start/quiz.zeb");
    EXPECT_EQ(CommandLineQuizPath({"./sub/quiz.Zeb"}, "/start/"), "/start/sub/quiz.Zeb");
    EXPECT_EQ(CommandLineQuizPath({"-logToDesktop", "quiz.zeb"}, "/start"), "");
    EXPECT_EQ(CommandLineQuizPath({"notes.txt"}, "/start"), "");
    EXPECT_EQ(CommandLineQuizPath({"/q.zeb/file"}, "/start"), "");
    EXPECT_EQ(CommandLineQuizPath({}, "/start"), "");
}
