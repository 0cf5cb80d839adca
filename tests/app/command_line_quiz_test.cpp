/*
 * Pins two linked rules: which program argument is taken as a quiz path, and which file names
 * count as quizzes. The extension matches in any case and must end the name itself, not a folder
 * in front of it.
 */
#include <gtest/gtest.h>

#include "app/core/CommandLineQuiz.h"

TEST(CommandLineQuiz, FirstArgumentWithTheQuizExtension)
{
    EXPECT_EQ(CommandLineQuizPath({"/q/Capitals.ZEB"}, "/start"), "/q/Capitals.ZEB");
    EXPECT_EQ(CommandLineQuizPath({"quiz.zeb"}, "/start"), "/start/quiz.zeb");
    EXPECT_EQ(CommandLineQuizPath({"./sub/quiz.Zeb"}, "/start/"), "/start/sub/quiz.Zeb");
    // A switch in front hides the quiz, since only the first argument is looked at.
    EXPECT_EQ(CommandLineQuizPath({"-logToDesktop", "quiz.zeb"}, "/start"), "");
    EXPECT_EQ(CommandLineQuizPath({"notes.txt"}, "/start"), "");
    EXPECT_EQ(CommandLineQuizPath({"/q.zeb/file"}, "/start"), "");
    EXPECT_EQ(CommandLineQuizPath({}, "/start"), "");
}

// The same rule decides which dropped files the window takes.
TEST(CommandLineQuiz, QuizFileNames)
{
    for (const char* quiz : {"/q/Capitals.ZEB", "quiz.zeb", ".zeb", "/a.b/c.tar.zEb"})
        EXPECT_TRUE(IsQuizFileName(quiz)) << quiz;
    for (const char* other : {"", "quiz", "quiz.zeb.txt", "/q.zeb/", "/q.zeb/file", "quiz.zeb ", "quizzeb"})
        EXPECT_FALSE(IsQuizFileName(other)) << other;
}
