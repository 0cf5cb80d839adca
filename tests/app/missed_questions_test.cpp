#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/core/MissedQuestions.h"
#include "app/core/MissedSetFile.h"
#include "app/core/QuestionPresentation.h"
#include "app/core/QuizLoader.h"
#include "app/core/QuizScoring.h"
#include "support/other_process.h"
#include "support/scratch_support.h"

namespace {
using Lines = std::vector<std::string>;

quiz quizOf(const Lines& questionLines)
{
    std::string text;
    for (const std::string& line : questionLines)
        text += line + "\r\n2\r\nright\r\nwrong\r\n\r\n";
    quiz q;
    EXPECT_EQ(ReadQuizText(std::make_shared<std::string>(text), q), "");
    return q;
}

std::vector<std::string_view> views(const Lines& lines) { return {lines.begin(), lines.end()}; }

// The question lines of the numbered questions.
Lines linesOf(const quiz& q, const std::vector<int32_t>& numbers)
{
    Lines lines;
    for (int32_t n : numbers)
        lines.emplace_back(QuestionLinesOf(q, q.questions[size_t(n - 1)]).text);
    return lines;
}

void makeSparse(const std::string& path, std::string_view start, off_t size)
{
    WriteBytes(path, start);
    ASSERT_EQ(::truncate(path.c_str(), size), 0);
}
} // namespace

// What a run missed is each question with at least one wrong answer, once, in file order; a review asks
// only those, with the counters of a fresh run.
TEST(MissedQuestions, MissedInARunAndItsReview)
{
    quiz q = quizOf({"Q1", "Q2", "Q3", "Q4", "Q5", "Q6"});
    // Q5 answered wrongly twice (asking until correct), Q2 once.
    const std::vector<std::string_view> missed = MissedQuestionLines(q, {5, 2, 5, 0, 7});
    EXPECT_EQ(Lines(missed.begin(), missed.end()), (Lines{"Q2", "Q5"}));

    const std::vector<question> whole = q.questions;
    StartReviewRun(q, whole, QuestionsWithLines(q, whole, Lines{"Q5", "Q2", "not in the quiz"}));
    EXPECT_EQ(q.questionCount, 2);
    EXPECT_EQ(q.askTotal, 2);
    ScriptedRandomSource random;
    Lines asked;
    for (int32_t last = 0;;) {
        for (int32_t draw : {1, 1, 0, 1, 0, 1, 0, 1, 0, 1})
            random.Queue(draw);
        PresentedQuestion shown;
        if (!PresentNextQuestion(q, last, random, shown))
            break;
        asked.push_back(shown.line.before);
        last = shown.number;
        if (MarkAnswer(q, last, shown.tags[0] == 1, false).complete)
            break;
    }
    EXPECT_EQ(asked, (Lines{"1) Q5", "2) Q2"}));
    EXPECT_EQ(q.shownCount, 2);
    EXPECT_EQ(CompletionLines(q)[1], "You answered 2 out of 2 correctly.");
}

// A question is found by its question line alone, so an edited quiz still finds what stayed unchanged.
TEST(MissedQuestions, AnEditedQuizFindsItsUnchangedQuestions)
{
    const quiz original = quizOf({"Capital of France?", "Capital of Spain?", "Capital of Italy?", "Capital of Peru?"});
    const Lines stored = linesOf(original, {1, 2, 3});
    const struct {
        const char* label;
        Lines edited;
        std::vector<int32_t> found;
    } rows[] = {
        {"unchanged", {"Capital of France?", "Capital of Spain?", "Capital of Italy?", "Capital of Peru?"}, {1, 2, 3}},
        {"moved and added", {"New one?", "Capital of Italy?", "Capital of Peru?", "Capital of France?",
                             "Capital of Spain?"}, {2, 4, 5}},
        {"reworded", {"Capital of France?", "What is the capital of Spain?", "capital of italy?"}, {1}},
        {"removed", {"Capital of Peru?", "Capital of Spain?"}, {2}},
        {"none left", {"Capital of Peru?"}, {}},
    };
    for (const auto& row : rows) {
        const quiz edited = quizOf(row.edited);
        EXPECT_EQ(QuestionsWithLines(edited, edited.questions, stored), row.found) << row.label;
    }
}

// The question lines are those the quiz's reader gives, whatever ends the lines of the quiz.
TEST(MissedQuestions, QuestionLinesAsTheQuizReadsThem)
{
    const std::string text = "\r\n\nQ1  \r2\rright\rwrong\r\r\n\n  Q2\n2\nright\nwrong\n\r\nQ3 [Image:a.bmp]\r\n2\r\n"
                             "right\r\nwrong\r\n\rQ4\r\n2\r\nright\r\nwrong";
    quiz q;
    ASSERT_EQ(ReadQuizText(std::make_shared<std::string>(text), q), "");
    ASSERT_EQ(q.questions.size(), 4u);
    const Lines read = linesOf(q, {1, 2, 3, 4});
    EXPECT_EQ(read, (Lines{"Q1  ", "  Q2", "Q3 [Image:a.bmp]", "Q4"}));
    const std::vector<std::string_view> missed = MissedQuestionLines(q, {4, 3, 2, 1});
    EXPECT_EQ(Lines(missed.begin(), missed.end()), read);
    EXPECT_EQ(QuestionsWithLines(q, q.questions, read), (std::vector<int32_t>{1, 2, 3, 4}));
}

// Lines are kept byte for byte, whatever they hold; the sets of other quizzes and lines not ours stay.
TEST(MissedSetFile, KeepsEveryLineExactly)
{
    const Lines odd = {"  leading blanks", "trailing blanks  ", std::string("nul\0byte", 8), "\xff\xfe Windows-1252 \x93",
                       "Quiz: Capitals", "Question: inside", "\t", "\x1a"};
    std::string text = "Marvoke ZEB missed questions\r\nsomething written by hand\r\nQuiz: Other\r\nQuestion: O1\r\n";
    text = ReplaceMissedSetInText(text, "Capitals", views(odd));
    EXPECT_EQ(MissedSetInText(text, "Capitals"), odd);
    EXPECT_EQ(MissedSetInText(text, "Other"), (Lines{"O1"}));
    EXPECT_NE(text.find("something written by hand\r\n"), std::string::npos);

    // Replaced in place, the other set untouched; taken away when nothing was missed.
    text = ReplaceMissedSetInText(text, "Capitals", views({"C1"}));
    EXPECT_EQ(text, "Marvoke ZEB missed questions\r\nsomething written by hand\r\nQuiz: Other\r\nQuestion: O1\r\n"
                    "Quiz: Capitals\r\nQuestion: C1\r\n");
    text = ReplaceMissedSetInText(text, "Other", {});
    EXPECT_EQ(MissedSetInText(text, "Other"), std::nullopt);
    EXPECT_EQ(MissedSetInText(text, "Capitals"), (Lines{"C1"}));
    EXPECT_EQ(ReplaceMissedSetInText("", "Q", views({"a"})), "Marvoke ZEB missed questions\r\nQuiz: Q\r\nQuestion: a\r\n");
}

TEST(MissedSetFile, NamesDifferingInCaseAreOneQuiz)
{
    ScratchFolder folder;
    const std::string path = folder.file("missed.txt");
    ASSERT_TRUE(StoreMissedSet(path, "Capitals", views({"C1", "C2"})));
    EXPECT_EQ(ReadMissedSet(path, "CAPITALS"), (Lines{"C1", "C2"}));
    EXPECT_EQ(ReadMissedSet(path, "Capital"), Lines{});
    ASSERT_TRUE(StoreMissedSet(path, "capitals", views({"C3"})));
    EXPECT_EQ(ReadMissedSet(path, "Capitals"), (Lines{"C3"}));
    EXPECT_EQ(ReadBytes(path), "Marvoke ZEB missed questions\r\nQuiz: capitals\r\nQuestion: C3\r\n");

    // Two sets of one quiz (written by hand): the first counts, and a store leaves one.
    WriteBytes(path, "Quiz: A\r\nQuestion: 1\r\nQuiz: B\r\nQuestion: 2\r\nQuiz: a\r\nQuestion: 3\r\n");
    EXPECT_EQ(ReadMissedSet(path, "a"), (Lines{"1"}));
    ASSERT_TRUE(StoreMissedSet(path, "a", views({"4"})));
    EXPECT_EQ(ReadBytes(path), "Quiz: a\r\nQuestion: 4\r\nQuiz: B\r\nQuestion: 2\r\n");
}

// Files that cannot give a set: none of them stops, hangs or gives a review, and storing the set of another
// quiz loses nothing that was there (a file that cannot be read whole is left as it was).
TEST(MissedSetFile, HostileFilesGiveNoReviewAndLoseNothing)
{
    // The big files' bytes go back to the system when freed (a fixed threshold keeps malloc from raising
    // it), so no freed heap is left for a later test that limits this process's address space to use.
    ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    const std::string huge(40 << 20, 'x');
    const struct {
        const char* label;
        std::function<void(const std::string& path)> make;
        bool keptWhenStoring; // false: the file stays exactly as it was
    } rows[] = {
        {"binary bytes", [](const std::string& p) { WriteBytes(p, std::string("\0\x01\xff\r\x1aQuiz: \x80", 11)); },
         true},
        {"damaged set",
         [](const std::string& p) { WriteBytes(p, "Quiz: Capitals\r\nQuestion: C1\r\nC2 without its prefix\r\n"); },
         true},
        {"a question line of 40 MB",
         [&huge](const std::string& p) { WriteBytes(p, "Quiz: Capitals\r\nQuestion: " + huge + "\r\n"); }, true},
        {"a line of 40 MB, sparse", [](const std::string& p) { makeSparse(p, "Quiz: Capitals\r\n", 40 << 20); }, true},
        {"over the cap", [](const std::string& p) { makeSparse(p, "Quiz: Capitals\r\nQuestion: C1\r\n", 65 << 20); },
         false},
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, false},
        {"a folder", [](const std::string& p) { std::filesystem::create_directories(p + "/inside"); }, false},
        {"a link to nothing", [](const std::string& p) { std::filesystem::create_symlink(p + ".gone", p); }, false},
    };
    for (const auto& row : rows) {
        ScratchFolder folder;
        const std::string path = folder.file("missed.txt");
        WriteBytes(folder.file("performance.dat"), "Capitals\r\n01-Jan-2026\r\n1\r\n0\r\n");
        row.make(path);
        const auto before = std::filesystem::symlink_status(path);
        const std::string bytes = before.type() == std::filesystem::file_type::regular ? ReadBytes(path) : "";

        EXPECT_EQ(ReadMissedSet(path, "Capitals"), Lines{}) << row.label;
        EXPECT_EQ(StoreMissedSet(path, "Other", views({"O1"})), row.keptWhenStoring) << row.label;
        if (row.keptWhenStoring) {
            EXPECT_EQ(ReadMissedSet(path, "Other"), (Lines{"O1"})) << row.label;
            EXPECT_EQ(ReadMissedSet(path, "Capitals"), Lines{}) << row.label;
            EXPECT_GT(ReadBytes(path).size(), bytes.size()) << row.label;
        } else {
            EXPECT_EQ(std::filesystem::symlink_status(path).type(), before.type()) << row.label;
            if (before.type() == std::filesystem::file_type::regular) {
                EXPECT_EQ(ReadBytes(path), bytes) << row.label;
            }
        }
        EXPECT_EQ(ReadBytes(folder.file("performance.dat")), "Capitals\r\n01-Jan-2026\r\n1\r\n0\r\n") << row.label;
    }
}

// Two instances completing runs of different quizzes at the same moments keep both sets.
TEST(MissedSetFile, TwoProcessesStoringAtOnceKeepBothSets)
{
    ScratchFolder folder;
    const std::string path = folder.file("missed.txt");
    constexpr int kRounds = 60;
    auto storeRounds = [&path](const std::string& name) {
        bool stored = true;
        for (int i = 1; i <= kRounds; ++i)
            stored = StoreMissedSet(path, name, views({name + " round " + std::to_string(i), "shared line"})) &&
                     stored;
        return stored;
    };
    OtherProcess other([&](OtherProcess& self) {
        self.tell();
        return self.await() && storeRounds("Rivers") ? 0 : 1;
    });
    ASSERT_TRUE(other.await());
    other.tell();
    EXPECT_TRUE(storeRounds("Capitals"));
    EXPECT_EQ(other.finish(), 0);
    EXPECT_EQ(ReadMissedSet(path, "Capitals"), (Lines{"Capitals round 60", "shared line"}));
    EXPECT_EQ(ReadMissedSet(path, "Rivers"), (Lines{"Rivers round 60", "shared line"}));
}
