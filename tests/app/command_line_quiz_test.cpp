#include <gtest/gtest.h>

#include "app/core/CommandLineQuiz.h"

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
