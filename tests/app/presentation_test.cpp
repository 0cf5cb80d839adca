/*
 * Drives the picking, shuffling and preparing of a question with scripted random numbers, so that
 * the expected results can be worked out by hand. The early tests call the single steps: choosing
 * a question, ordering its answers, splitting its line. The later ones load quiz text and run
 * PresentNextQuestion, whose draws come in a fixed order: the starting question, the number of
 * exchanges, then two per exchange. A script has to follow that order, and one draw more or less
 * shifts the meaning of the values after it. The last test runs in child processes under a memory
 * limit.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "app/core/QuestionPresentation.h"
#include "app/core/QuizLoader.h"
#include "support/memory_limit.h"

namespace {
// Builds a quiz with one record per flag and no text. questionCount is set from the vector at the
// end because the two have to agree: the random start is drawn from the count.
quiz quizWithAsked(std::initializer_list<bool> asked)
{
    quiz q;
    for (bool a : asked) {
        question& record = q.questions.emplace_back();
        record.asked = a;
        record.answerCount = 2;
    }
    q.questionCount = int32_t(q.questions.size());
    return q;
}
} // namespace

TEST(QuestionChoice, WalksForwardFromARandomStart)
{
    struct Row {
        const char* name;
        // The list's backing array lives as long as rows because Row is a plain aggregate; with a
        // constructor in Row the lists would dangle.
        std::initializer_list<bool> asked;
        // Number of the question shown before, counted from 1; 0 stands for none.
        int32_t last;
        int32_t startDraw; // Random(questionCount), so the walk starts at startDraw + 1
        // Counted from 1 too, with 0 when no question is left. In the fourth row the walk starts
        // at 3 + 1 = 4, passes it over as the last shown, finds 5 and 1 asked, and takes 2.
        int32_t chosen;
    } rows[] = {
        {"start is free", {false, false, false, false, false}, 0, 2, 3},
        {"start asked", {false, false, true, false, false}, 0, 2, 4},
        {"wraps after the last", {false, true, true, true, true}, 0, 4, 1},
        {"last shown is passed over once", {true, false, true, false, true}, 4, 3, 2},
        {"last shown comes back when alone", {true, true, false, true, true}, 3, 0, 3},
        {"last shown passed even from another start", {false, true, false, true, true}, 1, 4, 3},
        {"nothing left", {true, true, true}, 2, 1, 0},
    };
    for (const Row& row : rows) {
        const quiz q = quizWithAsked(row.asked);
        ScriptedRandomSource random{row.startDraw};
        EXPECT_EQ(ChooseQuestion(q, row.last, random), row.chosen) << row.name;
        // The one scripted draw is taken in each row, also where nothing is left to ask.
        EXPECT_EQ(random.Remaining(), 0u) << row.name;
    }
}

TEST(AnswerShuffle, DrawsSwapCountThenPairsInOrder)
{
    // swaps = 0 + 3; exchanges (1,2), (3,3 -> 4), (4,1): 1234 -> 2134 -> 2143 -> 3142
    ScriptedRandomSource random{0, 0, 1, 2, 2, 3, 0};
    // Draws count from 0 and positions from 1, so the pair 2, 2 names position 3 twice, and the
    // second moves on to 4. Entries 5 and 6 lie beyond the four answers and keep their own
    // numbers.
    EXPECT_EQ(ShuffleAnswers(4, random), (AnswerOrder{3, 1, 4, 2, 5, 6}));
    EXPECT_EQ(random.Remaining(), 0u);

    // Equal draws at the last position wrap round to the first.
    ScriptedRandomSource wrap{0, 2, 2, 0, 0, 0, 0};
    EXPECT_EQ(ShuffleAnswers(3, wrap), (AnswerOrder{3, 2, 1, 4, 5, 6})); // (3,1) then (1,2) twice

    // Up to 7 exchanges: 1 + 2 * 7 draws.
    ScriptedRandomSource most{4};
    // The first draw of 4 gives 4 + 3 = 7 exchanges, which need 14 more values. The resulting
    // order is not compared, just the number of draws.
    for (int i = 0; i < 14; ++i)
        most.Queue(0);
    ShuffleAnswers(6, most);
    EXPECT_EQ(most.Remaining(), 0u);
}

TEST(AnswerShuffle, AboveAnswersGoLast)
{
    struct Row {
        const char* name;
        std::vector<std::string_view> answers;
        AnswerOrder before;
        // The index is the panel and the value is the answer's number in the quiz. With both
        // present, "all" ends at n-1 and "none" at n. From {3, 1, 4, 2}, where 2 is "all" and 3 is
        // "none", exchanging 3 with the last gives {2, 1, 4, 3}, and exchanging 2 with the third
        // gives {4, 1, 2, 3}. A displaced answer takes the freed place; the others do not move up.
        AnswerOrder after;
    } rows[] = {
        {"none alone", {"a", "None of the above", "c", "d"}, {2, 1, 3, 4, 5, 6}, {4, 1, 3, 2, 5, 6}},
        {"all alone", {"ALL OF THE ABOVE", "b", "c"}, {1, 2, 3, 4, 5, 6}, {3, 2, 1, 4, 5, 6}},
        {"both, in any case", {"x", "all of the above", "none Of The above", "y"}, {3, 2, 1, 4, 5, 6}, {4, 1, 2, 3, 5, 6}},
        {"both, all already last", {"x", "all of the above", "none of the above", "y"}, {3, 1, 4, 2, 5, 6}, {4, 1, 2, 3, 5, 6}},
        {"both, none at n-1", {"x", "all of the above", "none of the above", "y"}, {2, 4, 3, 1, 5, 6}, {1, 4, 2, 3, 5, 6}},
        {"extra full stop is not recognised", {"x", "None of the above.", "y"}, {2, 1, 3, 4, 5, 6}, {2, 1, 3, 4, 5, 6}},
        {"trailing blank is not recognised", {"x", "ALL OF THE ABOVE ", "y"}, {2, 1, 3, 4, 5, 6}, {2, 1, 3, 4, 5, 6}},
    };
    for (const Row& row : rows) {
        questionLines q;
        q.answerCount = int32_t(row.answers.size());
        for (size_t i = 0; i < row.answers.size(); ++i)
            q.answers[i] = row.answers[i];
        AnswerOrder order = row.before;
        MoveAboveAnswersLast(order, q);
        EXPECT_EQ(order, row.after) << row.name;
    }
}

TEST(QuestionLine, SplitsAroundThePictureTag)
{
    struct Row {
        const char* line;
        const char* before;
        const char* tag;
        const char* after;
        // The name keeps its blanks and letter case, and is empty for "[image:]", which still
        // counts as a tag.
        const char* picture;
    } rows[] = {
        {"1) Name this: [Image:a.gif] (look closely)", "1) Name this: ", "[Image:a.gif]", " (look closely)", "a.gif"},
        {"1) [IMAGE: My Pic.PNG ]", "1) ", "[IMAGE: My Pic.PNG ]", "", " My Pic.PNG "},
        {"1) x [image:]", "1) x ", "[image:]", "", ""},
    };
    for (const Row& row : rows) {
        const QuestionLineParts parts = SplitQuestionLine(row.line);
        EXPECT_TRUE(parts.hasTag) << row.line;
        EXPECT_EQ(parts.before, row.before);
        EXPECT_EQ(parts.tag, row.tag);
        EXPECT_EQ(parts.after, row.after);
        EXPECT_EQ(parts.pictureName(), row.picture);
    }
    // Without a usable tag the whole line stays in before. The third line does hold a complete
    // tag, but the "]" ahead of it keeps it from being recognised.
    for (const char* plain : {"1) no tag", "1) [Image:never closed", "1) a] b [Image:c.png]", "1) closed] only"}) {
        const QuestionLineParts parts = SplitQuestionLine(plain);
        EXPECT_FALSE(parts.hasTag) << plain;
        EXPECT_EQ(parts.before, plain);
        EXPECT_EQ(parts.pictureName(), "");
    }
}

TEST(QuestionPresentation, PanelHeights)
{
    // The values fit (131 - 2 * 7) / n cut to a whole number: 117 / 2 = 58, 117 / 4 = 29, 117 / 6
    // = 19.
    const int32_t expected[] = {58, 39, 29, 23, 19};
    for (int32_t n = 2; n <= 6; ++n)
        EXPECT_EQ(AnswerPanelHeight(131, 7, n), expected[n - 2]) << n;
}

// Asking a question again (until correct) keeps one stored correct text, and a copy of the quiz shares it.
TEST(QuestionPresentation, CorrectTextIsStoredOncePerDistinctText)
{
    quiz q;
    // ReadQuizText returns an error message, so an empty one means the quiz was read.
    ASSERT_EQ(ReadQuizText(std::make_shared<std::string>("Only\n2\nyes\nno\n"), q), "");
    for (int round = 0; round < 5; ++round) {
        ScriptedRandomSource random{0, 0, 0, 0};
        PresentedQuestion shown;
        // Presenting does not mark the question as asked, so the quiz's single question can be
        // shown again in each round.
        ASSERT_TRUE(PresentNextQuestion(q, 0, random, shown)) << round;
    }
    ASSERT_TRUE(q.shownTexts);
    EXPECT_EQ(q.shownTexts->size(), 1u);
    const quiz copy = q;
    // Emptying the first quiz shows that the copy keeps the stored texts alive on its own.
    q = quiz{};
    EXPECT_EQ(CorrectTextOf(copy, copy.questions[0]), "yes");
}

TEST(QuestionPresentation, PreparesTheChosenQuestion)
{
    quiz q;
    ASSERT_EQ(ReadQuizText(std::make_shared<std::string>("First\n2\nyes\nno\n"
                                                         "Colours [Image:c.gif]\n4\nBoth [Sub:2] and [Sub:3]\nRed\nBlue\nGreen\n"),
                           q),
              "");
    // The number in front of the line is the answered questions plus one, 2 + 1 + 1 = 4, not the
    // question's place in the quiz, which is 2.
    q.correctCount = 2;
    q.incorrectCount = 1;
    // start at question 2; three exchanges giving 3, 1, 4, 2
    ScriptedRandomSource random{1, 0, 0, 1, 2, 2, 3, 0};
    PresentedQuestion shown;
    ASSERT_TRUE(PresentNextQuestion(q, 0, random, shown));
    EXPECT_EQ(shown.number, 2);
    EXPECT_EQ(shown.line.before, "4) Colours ");
    EXPECT_EQ(shown.line.pictureName(), "c.gif");
    EXPECT_EQ(shown.answerCount, 4);
    EXPECT_EQ(shown.displayTexts[0], "Blue");
    // References become the letters of the panels where the answers landed. In the order 3, 1, 4,
    // 2, answer 2 is on panel D and answer 3 on panel A.
    EXPECT_EQ(shown.displayTexts[1], "Both D and A");
    // The 1 marks the panel of the correct answer, which is the first one in the quiz text and was
    // shuffled to the second panel.
    EXPECT_EQ((std::array<int32_t, 6>{0, 1, 0, 0, 0, 0}), shown.tags);
    // The stored correct text names the referred answers by their words, since letters hold just
    // for one shuffle.
    EXPECT_EQ(CorrectTextOf(q, q.questions[1]), "\rRed\rAND\rBlue");
    EXPECT_EQ(q.shownCount, 1);
    EXPECT_EQ(PanelCaptionPrefix(1), "    A) ");
    EXPECT_EQ(PanelCaptionPrefix(6), "    F) ");
}

// A long answer is made only as far as a panel can show it, cut where a character starts, and keeps the
// reading of the whole answer: a byte that is not UTF-8 far past the cut still makes it Windows-1252.
TEST(QuestionPresentation, LongAnswersAreCutBeforeTheyAreShown)
{
    const std::string accents(3 * kMaxShownAnswerBytes, 'x');
    struct Row {
        const char* name;
        std::string correct;
        ByteReading reading;
        // The short row counts 5 bytes for the accented word, a blank, and one panel letter in
        // place of the tag, 7 in all.
        size_t shownBytes;
    } rows[] = {
        {"ASCII", accents, ByteReading::Utf8, kMaxShownAnswerBytes},
        {"a character across the cut", "a" + [] {
             // Three-byte characters after one "a" start at bytes 1, 4, 7 and so on. The limit
             // falls two bytes into one of them, so those two bytes are dropped as well.
             std::string euros;
             for (size_t i = 0; i < kMaxShownAnswerBytes; ++i)
                 euros += "\xE2\x82\xAC";
             return euros;
         }(),
         ByteReading::Utf8, kMaxShownAnswerBytes - 2},
        {"not UTF-8 after the cut", accents + "\xE9", ByteReading::Windows1252, kMaxShownAnswerBytes},
        {"short", "caf\xC3\xA9 [Sub:2]", ByteReading::Utf8, 7},
    };
    for (const Row& row : rows) {
        quiz q;
        ASSERT_EQ(ReadQuizText(std::make_shared<std::string>("Q\n2\n" + row.correct + "\nB\n"), q), "");
        ScriptedRandomSource random{0, 0, 0, 1, 0, 1, 0, 1};
        PresentedQuestion shown;
        ASSERT_TRUE(PresentNextQuestion(q, 0, random, shown)) << row.name;
        // The shuffle decides where the correct answer lands, so its panel is looked up by its
        // tag.
        const size_t panel = shown.tags[0] == 1 ? 0 : 1;
        EXPECT_EQ(shown.displayReadings[panel], row.reading) << row.name;
        EXPECT_EQ(shown.displayTexts[panel].size(), row.shownBytes) << row.name;
        // A cut answer is an exact beginning of the original. The short row is the exception,
        // because its tag was replaced by a letter.
        EXPECT_EQ(row.correct.compare(0, row.shownBytes, shown.displayTexts[panel]) == 0, row.shownBytes != 7)
            << row.name;
        // The cut applies to the panel alone: the correct text keeps its full length. For the
        // short row it is a "\r" and the one-letter answer "B".
        EXPECT_EQ(CorrectTextOf(q, q.questions[0]).size(), row.shownBytes == 7 ? 1 + 1 : row.correct.size())
            << row.name;
    }
}

#if !defined(__SANITIZE_ADDRESS__) // the address sanitizer's own reservations break under a memory limit
namespace {
// Shows the first question of `text` with `room` bytes of memory beyond what the process holds; exits
// with 0 when it was shown.
[[noreturn]] void presentWithRoom(std::shared_ptr<const std::string> text, size_t room)
{
    // The limit stays for the rest of the process, so this has to run in the child of a death
    // test.
    LimitAddressSpaceToRoom(room);
    try {
        quiz q;
        if (!ReadQuizText(std::move(text), q).empty())
            std::_Exit(2);
        ScriptedRandomSource random{0, 0, 0, 1, 0, 1, 0, 1};
        PresentedQuestion shown;
        std::_Exit(PresentNextQuestion(q, 0, random, shown) ? 0 : 3);
    } catch (const std::bad_alloc&) {
        // Each way to fail has its own status: 2 for text that was not read, 3 for no question
        // shown, 4 for memory that ran out.
        std::_Exit(4);
    }
}
} // namespace

// Showing a question costs a bounded part of each answer and one copy of the question block: never a
// copy of an answer that is not the correct one, nor more than one of the question or the correct answer.
TEST(QuestionPresentation, HugeLinesCostOneCopyAtMost)
{
    constexpr size_t kHuge = size_t(128) << 20;
    constexpr size_t kSlack = size_t(32) << 20;
    const std::string huge(kHuge, 'h');
    struct Row {
        const char* name;
        std::string text;
        // The slack of 32 MiB is far below one huge line of 128 MiB. A wrong answer therefore
        // cannot be copied at all, while 160 MiB lets the other rows make one copy but not two.
        size_t room;
    } rows[] = {
        {"a wrong answer", "Q\n2\nA\n" + huge + "\n", kSlack},
        {"the correct answer", "Q\n2\n" + huge + "\nB\n", kHuge + kSlack},
        {"the question", huge + "\n2\nA\nB\n", kHuge + kSlack},
        {"a picture tag", "Q [Image:" + huge + "]\n2\nA\nB\n", kHuge + kSlack},
    };
    for (Row& row : rows) {
        // Made before the child sets its limit, so the text counts as memory already held and does
        // not use up the room.
        auto text = std::make_shared<const std::string>(std::move(row.text));
        EXPECT_EXIT(presentWithRoom(text, row.room), ::testing::ExitedWithCode(0), "") << row.name;
    }
}
#endif
