/*
 * Plays short quizzes through presenting and marking, and checks the counters, status bar texts
 * and completion lines that come out. A run loads generated text, then show() picks a question and
 * stores its number, and answer() marks that number. Both work on the same quiz, so each step
 * builds on the counts left by the one before. A wrong answer either finishes its question or,
 * with reask set, puts it back and raises the total to ask.
 */
#include <gtest/gtest.h>

#include <clocale>

#include "app/core/QuestionPresentation.h"
#include "app/core/QuizLoader.h"
#include "app/core/QuizScoring.h"

namespace {
// Runs a quiz of two-answer questions (correct answer first in the file); every question is shown with
// no exchange of its answers, so panel A is always right.
struct QuizRun {
    quiz q;
    // Counts from one, so the question's record is at current - 1; zero until the first show().
    int32_t current = 0;
    bool reask = false;
    std::vector<std::string> statusLines;

    explicit QuizRun(int questions)
    {
        std::string text;
        for (int i = 1; i <= questions; ++i) {
            text += 'Q';
            text += std::to_string(i);
            text += "\n2\nright\nwrong\n";
        }
        EXPECT_EQ(ReadQuizText(std::make_shared<std::string>(text), q), "");
    }
    // A failed ASSERT leaves only this method, and the calling test runs on.
    void show()
    {
        // Start draw 0, then four exchanges of A and B, which leave the file order.
        ScriptedRandomSource random{0, 1, 0, 1, 0, 1, 0, 1, 0, 1};
        PresentedQuestion shown;
        ASSERT_TRUE(PresentNextQuestion(q, current, random, shown));
        ASSERT_EQ(shown.tags[0], 1);
        current = shown.number;
        statusLines.push_back(StatusBarTexts(q)[0]);
    }
    AnswerOutcome answer(bool correct) { return MarkAnswer(q, current, correct, reask); }
};
} // namespace

TEST(QuizScoring, OptionOffRightWrongRight)
{
    QuizRun run(3);
    run.show();
    EXPECT_EQ(StatusBarTexts(run.q)[3], "Score: ");
    EXPECT_FALSE(run.answer(true).complete);
    run.show();
    const AnswerOutcome wrong = run.answer(false);
    EXPECT_EQ(wrong.resultLine, "  Incorrect - right");
    EXPECT_FALSE(wrong.complete);
    run.show();
    const AnswerOutcome last = run.answer(true);
    EXPECT_EQ(last.resultLine, "  Correct - right");
    EXPECT_TRUE(last.complete);
    EXPECT_EQ(StatusBarTexts(run.q), (std::array<std::string, 4>{"Question: 3/3", "Correct: 2", "Incorrect: 1", "Score: 66.7%"}));
    EXPECT_EQ(CompletionLines(run.q), (std::array<std::string, 3>{"Test Complete", "You answered 2 out of 3 correctly.", "66.7%"}));
}

TEST(QuizScoring, OptionOnPutsAWrongAnswerBack)
{
    QuizRun run(3);
    run.reask = true;
    run.show();
    run.answer(true);
    run.show();
    EXPECT_FALSE(run.answer(false).complete);
    run.show();
    run.answer(true);
    run.show();
    EXPECT_TRUE(run.answer(true).complete);
    // The wrong second answer raises the total from 3 to 4, which shows from the third question
    // on.
    EXPECT_EQ(run.statusLines, (std::vector<std::string>{"Question: 1/3", "Question: 2/3", "Question: 3/4", "Question: 4/4"}));
    EXPECT_EQ(CompletionLines(run.q)[1], "You answered 3 out of 4 correctly.");
    EXPECT_EQ(CompletionLines(run.q)[2], "75.0%");
    EXPECT_EQ(run.q.correctCount, 3);
    EXPECT_EQ(run.q.incorrectCount, 1);
}

TEST(QuizScoring, OptionSwitchedDuringARun)
{
    QuizRun run(2);
    run.reask = true;
    run.show();
    run.answer(false); // back into the run
    // Marking needs no new show(): the same number is answered again, and askTotal goes from 2 to
    // 5.
    run.answer(false); // and again: three wrong answers raise askTotal by three
    run.answer(false);
    EXPECT_EQ(run.q.askTotal, 5);
    EXPECT_EQ(run.q.finishedCount, 0);
    run.reask = false;
    run.answer(false); // now final
    EXPECT_EQ(run.q.finishedCount, 1);
    EXPECT_TRUE(run.q.questions[size_t(run.current - 1)].asked);
}

TEST(QuizScoring, AnswerToAQuestionThatIsGoneIsIgnored)
{
    quiz q;
    EXPECT_FALSE(MarkAnswer(q, 1, true, false).counted);
    EXPECT_EQ(q.correctCount, 0);
}

TEST(QuizScoring, PercentagesUseTheLocaleSeparator)
{
    quiz q;
    // 1 of 16 is exactly 6.25%, so this also pins that a half rounds up, to 6.3.
    q.shownCount = 16;
    q.correctCount = 1;
    q.incorrectCount = 15;
    EXPECT_EQ(CompletionLines(q)[2], "6.3%");
    // Returns null where the locale is not installed, and the comma check is then skipped.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
        EXPECT_EQ(StatusBarTexts(q)[3], "Score: 6,3%");
        // The locale belongs to the whole process, so it is put back for later tests.
        std::setlocale(LC_NUMERIC, "C");
    }
}
