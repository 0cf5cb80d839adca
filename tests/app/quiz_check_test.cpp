// The quiz checker on good and broken quizzes, and on the sample quiz.
#include "app/core/QuizCheck.h"
#include "support/scratch_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct CheckOutcome {
    int status;
    std::string output;
};

CheckOutcome check(const std::string& path)
{
    std::ostringstream out;
    const char* argv[] = {"marvoke-zeb", "--check", path.c_str()};
    const int status = RunQuizCheckCommand(3, argv, out);
    return {status, out.str()};
}

class QuizCheckFolder : public ::testing::Test {
protected:
    std::string quiz(const std::string& content)
    {
        const fs::path path = folder / "quiz.zeb";
        WriteBytes(path, content);
        return path.string();
    }

    ScratchFolder scratch;
    fs::path folder = scratch.path();
};

} // namespace

TEST_F(QuizCheckFolder, ReportsWhatTheWindowWouldShowWrongly)
{
    std::ofstream(folder / "picture.png") << "not a picture the program reads";
    const struct {
        const char* name;
        std::string quiz;
        int status;
        std::string output;
    } cases[] = {
        {"good", "Q1\r\n2\r\nBoth [Sub:2] and [Sub: 2]\r\nx\r\n\r\nQ2\n3\na\nb\nNONE OF THE ABOVE\n", 0,
         "OK: 2 questions\n"},
        {"one question", "Q\r\n2\r\na\r\nb\r\n", 0, "OK: 1 question\n"},
        {"missing picture", "Look [Image:none.bmp]\r\n2\r\na\r\nb\r\n", 1,
         "OK: 1 question\nQuestion 1: the picture \"none.bmp\" cannot be shown.\n"},
        {"format without a decoder", "Q1\r\n2\r\na\r\nb\r\nLook [image:picture.png] here\r\n2\r\na\r\nb\r\n", 1,
         "OK: 2 questions\nQuestion 2: the picture \"picture.png\" cannot be shown.\n"},
        {"references to missing answers",
         "Q\r\n3\r\nBoth [Sub:2] and [Sub:9] and [Sub:3]\r\n[Sub:0] or [Sub:-1]\r\n[Sub:two]\r\n", 1,
         "OK: 1 question\n"
         "Question 1, answer 1: [Sub:9] refers to an answer the question does not have.\n"
         "Question 1, answer 2: [Sub:0] refers to an answer the question does not have.\n"
         "Question 1, answer 2: [Sub:-1] refers to an answer the question does not have.\n"
         "Question 1, answer 3: [Sub:two] refers to an answer the question does not have.\n"},
        {"unusable tags", "Q\r\n2\r\nNote] see [Sub:2]\r\nsee [Sub:1\r\n", 1,
         "OK: 1 question\n"
         "Question 1, answer 1: a \"]\" before the first [Sub: keeps its references from being replaced.\n"
         "Question 1, answer 2: [Sub:1 has no closing \"]\".\n"},
        {"lower-case tag is text", "Q\r\n2\r\nBoth [sub:9]\r\nb\r\n", 0, "OK: 1 question\n"},
        {"count out of range", "Q\r\n7\r\n", 1,
         "Question 1 on line 1 indicates that it has 7 possible answers.  However, questions can only have from 2 "
         "to 6 possible answers.\n"},
        {"records before an error are checked too", "Q [Image:none.gif]\r\n2\r\na\r\nb\r\nQ2\r\n", 1,
         "Question 2 on line 5 does not indicate how many possible answers it has.\n"
         "Question 1: the picture \"none.gif\" cannot be shown.\n"},
        {"no questions", "\r\n\r\n", 1, "The selected quiz does not contain any questions to ask.\n"},
    };
    for (const auto& c : cases) {
        const CheckOutcome outcome = check(quiz(c.quiz));
        EXPECT_EQ(outcome.output, c.output) << c.name;
        EXPECT_EQ(outcome.status, c.status) << c.name;
    }
}

TEST_F(QuizCheckFolder, CommandLineMistakes)
{
    const CheckOutcome missing = check((folder / "absent.zeb").string());
    EXPECT_EQ(missing.output,
              "Unable to start quiz.  Please ensure that the quiz is not currently in use by another application.\n");
    EXPECT_EQ(missing.status, 1);

    std::ostringstream out;
    const char* noFile[] = {"marvoke-zeb", "--check"};
    EXPECT_EQ(RunQuizCheckCommand(2, noFile, out), 2);
    EXPECT_NE(out.str().find("usage"), std::string::npos);

    const char* other[] = {"marvoke-zeb", "quiz.zeb"};
    EXPECT_FALSE(IsQuizCheckCommand(2, other));
    EXPECT_TRUE(IsQuizCheckCommand(2, noFile));
}

TEST_F(QuizCheckFolder, RelativeNamesAreTakenFromTheCurrentFolder)
{
    fs::create_directories(folder / "pictures");
    fs::copy_file(fs::path(ZEB_SOURCE_DIR) / "examples/pictures/flag.bmp", folder / "pictures/flag.bmp");
    quiz("Which flag? [Image:pictures\\flag.bmp]\r\n2\r\nItaly\r\nIreland\r\n");
    const fs::path before = fs::current_path();
    fs::current_path(folder);
    const CheckOutcome outcome = check("quiz.zeb");
    fs::current_path(before);
    EXPECT_EQ(outcome.output, "OK: 1 question\n") << "the picture named with a backslash decodes";
}

// What CI runs on every change: the sample quiz passes.
TEST(QuizCheck, SampleQuizPasses)
{
    const CheckOutcome outcome = check(ZEB_SOURCE_DIR "/examples/general-knowledge.zeb");
    EXPECT_EQ(outcome.output.rfind("OK: 20 questions\n", 0), 0u) << "the loader takes it";
    EXPECT_EQ(outcome.output, "OK: 20 questions\n");
    EXPECT_EQ(outcome.status, 0);
}
