#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "app/core/QuizLoader.h"
#include "app/core/UntUtils.h"
#include "framework/fwkLines.h"
#include "support/scratch_support.h"
#include "support/memory_limit.h"

namespace {
std::string readQuiz(const std::string& text, quiz& q) { return ReadQuizText(std::make_shared<std::string>(text), q); }

// The lines of a quiz file's text as the loader sees them: its text ends at the end mark.
std::vector<std::string> allLines(std::string_view text)
{
    quiz q;
    readQuiz(std::string(text), q);
    LineSplitter reader(q.content);
    std::vector<std::string> lines;
    while (!reader.AtEnd())
        lines.emplace_back(reader.Next());
    return lines;
}
} // namespace

TEST(QuizLines, EachLineEndKindEndsOneLine)
{
    using Lines = std::vector<std::string>;
    struct Row {
        const char* name;
        std::string text;
        Lines lines;
    } rows[] = {
        {"CR LF", "a\r\nb\r\n", {"a", "b"}},
        {"LF", "a\nb\n", {"a", "b"}},
        {"CR", "a\rb\r", {"a", "b"}},
        {"mixed", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"LF CR is two ends", "a\n\rb", {"a", "", "b"}},
        {"empty lines kept", "a\r\n\r\n\nb", {"a", "", "", "b"}},
        {"no final line end", "a\r\nb", {"a", "b"}},
        {"lone CR at the end", "a\r", {"a"}},
        {"blanks are content", "  \r\n", {"  "}},
        {"empty text", "", {}},
        {"CR LF split by a 64-byte block", std::string(63, 'x') + "\r\ny", {std::string(63, 'x'), "y"}},
        {"CR LF split by a 4096-byte stretch", std::string(4095, 'x') + "\r\ny", {std::string(4095, 'x'), "y"}},
        {"CR CR split by a stretch", std::string(4095, 'x') + "\r\ry", {std::string(4095, 'x'), "", "y"}},
        {"end mark first in a stretch", std::string(4095, 'x') + "\n\x1Ay\n", {std::string(4095, 'x')}},
        {"end mark ends a line across stretches", std::string(4096, 'x') + "\x1Ay\n", {std::string(4096, 'x')}},
        {"end mark inside a later stretch", std::string(5000, 'x') + "\nab\x1A\n", {std::string(5000, 'x'), "ab"}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(allLines(row.text), row.lines) << row.name;
}

// The rules one byte at a time: CR LF, CR and LF end a line, 0x1A ends the text.
std::vector<std::string> plainLines(std::string_view text)
{
    if (const size_t eof = text.find('\x1A'); eof != std::string_view::npos)
        text = text.substr(0, eof);
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            lines.push_back(line);
            line.clear();
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            line += text[i];
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

TEST(QuizLines, AgreesWithThePlainRulesOnRandomTexts)
{
    std::mt19937 engine(7);
    const char alphabet[] = {'a', 'b', ' ', '\r', '\n', '\x1A', '\0', '\xff'};
    std::uniform_int_distribution<int> pick(0, 99);
    std::uniform_int_distribution<int> length(0, 300);
    std::uniform_int_distribution<int> longLength(4000, 9000);
    for (int round = 0; round < 5000; ++round) {
        std::string text;
        const int wanted = round % 50 < 2 ? longLength(engine) : length(engine);
        const int eofChance = round % 4 == 0 ? 1 : 0;
        for (int i = 0; i < wanted; ++i) {
            const int roll = pick(engine);
            text += roll < 60 ? alphabet[roll % 3] : roll < 95 ? alphabet[3 + roll % 2] : roll < 95 + eofChance ? alphabet[5] : alphabet[6 + roll % 2];
        }
        ASSERT_EQ(allLines(text), plainLines(text)) << round;
    }
}

TEST(QuizLines, ContentLinesCountTheEmptyLinesSkipped)
{
    quiz q;
    CountLineProblem countLine;
    EXPECT_EQ(ReadQuizText(std::make_shared<std::string>("\r\n\nfirst\r\n\r\nsecond\n\n"), q, &countLine),
              "Question 1 on line 3 does not correctly indicate how many possible answers it has.");
    EXPECT_EQ(countLine.line, 5);
    EXPECT_EQ(countLine.text, "second");
    EXPECT_EQ(readQuiz("\r\n\nfirst\r\n\r\n2\n\na\nb\n\nlast", q),
              "Question 2 on line 10 does not indicate how many possible answers it has.");
    EXPECT_EQ(QuestionLinesOf(q, q.questions[1]).text, "last");
}

TEST(QuizUtils, PosNoCaseComparesAsciiLettersOnly)
{
    EXPECT_EQ(PosNoCase("[Image:", "Name this: [IMAGE:a.gif]"), 12u);
    EXPECT_EQ(PosNoCase("[Image:", "[image:x]"), 1u);
    EXPECT_EQ(PosNoCase("]", "a] b [Image:c]"), 2u);
    EXPECT_EQ(PosNoCase("abc", "xxABC"), 3u);
    EXPECT_EQ(PosNoCase("\xe9", "\xc9"), 0u); // only a-z change case
    EXPECT_EQ(PosNoCase("[Image:", "[Image"), 0u);
    EXPECT_EQ(PosNoCase("", "abc"), 0u);
}

TEST(QuizUtils, CountText)
{
    struct Row {
        const char* text;
        bool ok;
    } rows[] = {
        {"4", true},          {"04", true},         {"0", true},           {"-0", true},
        {"2147483647", true}, {"0000000004", true},
        {"", false},          {"-", false},         {"-4", false},         {"+4", false},
        {" 4", false},        {"4 ", false},        {"4a", false},         {"0x4", false},
        {"2147483648", false}, {"99999999999999999999", false}, {"--4", false},
        // Leading zeros whatever their number; the value alone must fit.
        {"00000000004", true}, {"-00000000000", true}, {"0000000000002147483647", true},
        {"0000000000002147483648", false}, {"00000000000099999999999", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(IsCountText(row.text), row.ok) << '"' << row.text << '"';
    EXPECT_EQ(CountTextValue("04"), 4);
    EXPECT_EQ(CountTextValue("00000000004"), 4);
    EXPECT_EQ(CountTextValue(std::string(100000, '0') + "5"), 5);
}

TEST(QuizLoader, CountLineWithManyLeadingZeros)
{
    quiz q;
    ASSERT_EQ(readQuiz("Which?\n00000000004\na\nb\nc\nd\n", q), "");
    EXPECT_EQ(q.questions[0].answerCount, 4);
    EXPECT_EQ(readQuiz("Which?\n00000000007\na\nb\n", q),
              "Question 1 on line 1 indicates that it has 00000000007 possible answers.  However, questions can "
              "only have from 2 to 6 possible answers.");
}

TEST(QuizLoader, ReadsQuestionBlocksWhateverTheLineEnds)
{
    for (const char* end : {"\r\n", "\n", "\r"}) {
        std::string text;
        for (const char* line : {"Capital of France?", "4", "Paris", "Lyon", "Marseille", "Nice", "",
                                 "Which animal? [image:animals\\cat.jpg]", "3", "A cat", "A dog", "NONE OF THE ABOVE"})
            text += std::string(line) + end;
        quiz q;
        ASSERT_EQ(readQuiz(text, q), "") << "line end " << int(end[0]);
        ASSERT_EQ(q.questionCount, 2);
        ASSERT_EQ(q.questions.size(), 2u);
        EXPECT_EQ(QuestionLinesOf(q, q.questions[0]).text, "Capital of France?");
        EXPECT_EQ(q.questions[0].answerCount, 4);
        EXPECT_EQ(QuestionLinesOf(q, q.questions[0]).answers[0], "Paris");
        EXPECT_EQ(QuestionLinesOf(q, q.questions[0]).answers[3], "Nice");
        EXPECT_EQ(QuestionLinesOf(q, q.questions[0]).answers[4], "");
        EXPECT_EQ(QuestionLinesOf(q, q.questions[1]).answers[2], "NONE OF THE ABOVE");
        EXPECT_FALSE(q.questions[1].asked);
        EXPECT_TRUE(q.hasImages);
        EXPECT_EQ(q.askTotal, 2);
    }
}

// Whether a quiz has pictures depends on its question lines only, wherever the tag lies in the file.
TEST(QuizLoader, PictureTagsAreFoundAnywhereInQuestionLines)
{
    const std::string block = "Plain question\r\n2\r\nyes\r\nno\r\n";
    struct Row {
        const char* name;
        size_t paddingBlocks; // plain question blocks before the one tested
        size_t questionPadding; // characters before the tag in its question line
        bool tagInAnswer;
        bool hasImages;
    } rows[] = {
        {"first question", 0, 0, false, true},
        {"deep in the file", 400, 10, false, true},
        {"line that starts in one 4096-byte stretch and tags in the next", 0, 4090, false, true},
        {"line longer than a stretch", 3, 9000, false, true},
        {"tag in an answer only", 300, 0, true, false},
        {"no tag at all", 300, 5, false, false},
    };
    for (const Row& row : rows) {
        std::string text;
        for (size_t i = 0; i < row.paddingBlocks; ++i)
            text += block;
        const std::string tag = row.name == std::string("no tag at all") ? "" : "[Image:x.bmp]";
        if (row.tagInAnswer)
            text += "Question\r\n2\r\nyes " + tag + "\r\nno\r\n";
        else
            text += std::string(row.questionPadding, 'q') + tag + "\r\n2\r\nyes\r\nno\r\n";
        text += block;
        quiz q;
        ASSERT_EQ(readQuiz(text, q), "") << row.name;
        EXPECT_EQ(q.hasImages, row.hasImages) << row.name;
    }
}

TEST(QuizLoader, MessagesForBadFiles)
{
    struct Row {
        const char* name;
        std::string text;
        const char* message;
        int questions;
    } rows[] = {
        {"no bytes", "", "The selected quiz does not contain any questions to ask.", 0},
        {"only empty lines", "\r\n\r\n\n\r", "The selected quiz does not contain any questions to ask.", 0},
        {"question is the last line", "Q1\r\n2\r\nA\r\nB\r\n\r\nQ2\r\n",
         "Question 2 on line 6 does not indicate how many possible answers it has.", 2},
        {"count after two empty lines", "\r\n\r\nQ\r\n1\r\nA\r\n",
         "Question 1 on line 3 indicates that it has 1 possible answers.  However, questions can only have from 2 to 6 "
         "possible answers.", 1},
        {"count 0", "Q\n0\nA\n", "Question 1 on line 1 indicates that it has 0 possible answers.  However, questions can only have from 2 to 6 possible answers.", 1},
        {"count 7", "Q\n7\nA\n", "Question 1 on line 1 indicates that it has 7 possible answers.  However, questions can only have from 2 to 6 possible answers.", 1},
        {"count 07 quoted as written", "Q\n07\nA\n", "Question 1 on line 1 indicates that it has 07 possible answers.  However, questions can only have from 2 to 6 possible answers.", 1},
        {"count -0", "Q\n-0\nA\n", "Question 1 on line 1 indicates that it has -0 possible answers.  However, questions can only have from 2 to 6 possible answers.", 1},
        {"count with a blank", "Q\n 4\nA\n", "Question 1 on line 1 does not correctly indicate how many possible answers it has.", 1},
        {"count with a plus", "Q\n+4\nA\n", "Question 1 on line 1 does not correctly indicate how many possible answers it has.", 1},
        {"count in letters", "Q\nfour\nA\n", "Question 1 on line 1 does not correctly indicate how many possible answers it has.", 1},
        {"lone minus", "Q\n-\nA\n", "Question 1 on line 1 does not correctly indicate how many possible answers it has.", 1},
        {"negative count", "Q\n-3\nA\n", "Question 1 on line 1 does not correctly indicate how many possible answers it has.", 1},
        {"count beyond 32 bits", "Q\n4294967300\nA\n", "Question 1 on line 1 does not correctly indicate how many possible answers it has.", 1},
        {"a megabyte of leading zeros is still 4", "Q\n" + std::string(1 << 20, '0') + "4\nA\nB\nC\nD\n", "", 1},
        {"answers missing", "Q\r\n4\r\nA\r\nB\r\n",
         "Question 1 on line 1 indicates that it has 4, however the quiz only contains 2 answers.", 1},
        {"error in the fifth question", "Q\n2\na\nb\nQ\n2\na\nb\nQ\n2\na\nb\nQ\n2\na\nb\nQ5\nx\n",
         "Question 5 on line 17 does not correctly indicate how many possible answers it has.", 5},
    };
    for (const Row& row : rows) {
        quiz q;
        EXPECT_EQ(readQuiz(row.text, q), row.message) << row.name;
        EXPECT_EQ(q.questionCount, row.questions) << row.name;
        EXPECT_EQ(int(q.questions.size()), row.questions) << row.name;
    }
}

TEST(QuizLoader, QuirksThatStay)
{
    quiz q;
    // The last answer is missing, but empty lines after the second-last one still give it a line.
    EXPECT_EQ(readQuiz("Q\r\n3\r\nA\r\nB\r\n\r\n", q), "");
    EXPECT_EQ(QuestionLinesOf(q, q.questions[0]).answers[2], "");

    EXPECT_EQ(readQuiz("Q\n04\nA\nB\nC\nD\n", q), "");
    EXPECT_EQ(q.questions[0].answerCount, 4);

    // 0x1A ends the file, wherever it stands.
    EXPECT_EQ(readQuiz("Q\n2\nA\nB\x1A" "ignored\n", q), "");
    EXPECT_EQ(QuestionLinesOf(q, q.questions[0]).answers[1], "B");
    EXPECT_EQ(readQuiz("Q\n2\nA\x1A\nB\n", q), "Question 1 on line 1 indicates that it has 2, however the quiz only contains 1 answers.");
    EXPECT_EQ(readQuiz("Q\n2\nA\n\x1A\n\nB\n", q), "Question 1 on line 1 indicates that it has 2, however the quiz only contains 1 answers.");

    // NUL bytes and invalid UTF-8 are kept as they are.
    const std::string odd("Q\0x\xff\xfe", 5);
    EXPECT_EQ(readQuiz(odd + "\n2\nA\nB\n", q), "");
    EXPECT_EQ(QuestionLinesOf(q, q.questions[0]).text, odd);
}

using Answers = std::vector<std::string>;

// The answers a record's lines give, up to its count.
Answers answersOf(const questionLines& lines)
{
    Answers answers;
    for (int32_t a = 0; a < lines.answerCount && a < kMaxAnswers; ++a)
        answers.emplace_back(lines.answers[size_t(a)]);
    return answers;
}

// Runs of empty lines of every kind, of lengths around a machine word, give the content lines and line
// numbers that reading one line at a time gives.
TEST(QuizLines, RunsOfEmptyLinesCountAsReadOneByOne)
{
    const char* ends[] = {"\r", "\n", "\r\n", "\n\r"};
    std::mt19937 engine(11);
    std::uniform_int_distribution<size_t> pickEnd(0, std::size(ends) - 1);
    std::uniform_int_distribution<int> runLength(0, 40);
    for (int round = 0; round < 2000; ++round) {
        // Three blocks and a last question without its count, each line after a run of empty lines.
        std::string text;
        for (const char* line : {"Q", "2", "a", "b", "Q", "2", "a", "b", "Q", "2", "a", "b", "Z"}) {
            for (int k = runLength(engine); k > 0; --k)
                text += ends[pickEnd(engine)];
            text += line;
            text += ends[pickEnd(engine)];
        }
        const std::vector<std::string> plain = plainLines(text);
        const size_t last = size_t(std::find(plain.begin(), plain.end(), "Z") - plain.begin()) + 1;
        quiz q;
        ASSERT_EQ(readQuiz(text, q), "Question 4 on line " + std::to_string(last) +
                                         " does not indicate how many possible answers it has.")
            << round;
        for (size_t r = 0; r < 3; ++r)
            ASSERT_EQ(answersOf(QuestionLinesOf(q, q.questions[r])), (Answers{"a", "b"})) << round;
    }
}

// Half a gigabyte of empty lines passes at memory speed (it took about 15 s a line at a time).
TEST(QuizLoader, EmptyLinesByTheMillionLoadFast)
{
    auto text = std::make_shared<std::string>(size_t(512) << 20, '\r');
    *text += "Q";
    const std::string expected =
        "Question 1 on line " + std::to_string(text->size()) + " does not indicate how many possible answers it has.";
    quiz q;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ReadQuizText(std::move(text), q), expected);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// A record's lines are read again from exactly its block's bytes: every line end kind, empty lines
// between the lines of a block, long lines, a CR LF at the block's end and a text that ends without a
// line end give the lines the loader read.
TEST(QuestionLines, ReadAgainWhateverTheLayout)
{
    struct Layout {
        const char* end;   // the line end used throughout
        size_t length;     // of the second question's line and its second answer
        const char* after; // what follows the last answer of the last block
    };
    std::vector<Layout> layouts;
    for (const char* end : {"\r\n", "\n", "\r"})
        for (size_t length : {size_t(1), size_t(8190), size_t(20000)})
            for (const char* after : {"", "\r\n", "\r\n\r\n\x1A", "\n\r"})
                layouts.push_back({end, length, after});
    for (const Layout& layout : layouts) {
        const std::string end = layout.end;
        const std::string line(layout.length, 'q');
        const std::string answer(layout.length, 'y');
        const std::string text = "First" + end + "2" + end + "a" + end + "b" + end + end + line + end + end + "3" +
                                 end + end + end + "x" + end + answer + end + end + "z" + end + "Last" + end + "2" +
                                 end + "c" + end + "d" + layout.after;
        const std::string where = std::to_string(layout.length) + " line end " + std::to_string(int(end[0])) +
                                  " after " + std::to_string(std::string(layout.after).size());
        quiz q;
        ASSERT_EQ(readQuiz(text, q), "") << where;
        ASSERT_EQ(q.questions.size(), 3u);
        const questionLines second = QuestionLinesOf(q, q.questions[1]);
        EXPECT_EQ(second.text, line) << where;
        EXPECT_EQ(answersOf(second), (Answers{"x", answer, "z"})) << where;
        EXPECT_EQ(answersOf(QuestionLinesOf(q, q.questions[2])), (Answers{"c", "d"})) << where;
        // Each block is its own bytes, from its question line to just past its last answer's line end.
        EXPECT_EQ(q.content.substr(q.questions[1].start, q.questions[1].end - q.questions[1].start),
                  line + end + end + "3" + end + end + end + "x" + end + answer + end + end + "z" + end)
            << where;
    }
}

// A quiz that stops at an error keeps its records, and they give the lines read before the error.
TEST(QuestionLines, RecordsOfAQuizThatStoppedAtAnError)
{
    struct Row {
        const char* name;
        std::string text;
        size_t record;
        const char* question;
        Answers answers;
    } rows[] = {
        {"answers missing", "Q\r\n4\r\nA\r\n\r\nB\r\n", 0, "Q", {"A", "B", "", ""}},
        {"end mark before the last answer", "Q\n2\nA\n\x1A\nB\n", 0, "Q", {"A", ""}},
        {"count out of range", "Q1\n2\na\nb\nQ2\n7\nA\nB\n", 1, "Q2", {}},
        {"count missing", "Q1\r\n2\r\nA\r\nB\r\n\r\nQ2\r\n", 1, "Q2", {}},
        {"the block before the error", "Q\n2\na\nb\nQ\n3\nc\nd\ne\nQ5\nx\n", 1, "Q", {"c", "d", "e"}},
    };
    for (const Row& row : rows) {
        quiz q;
        EXPECT_NE(readQuiz(row.text, q), "") << row.name;
        ASSERT_LT(row.record, q.questions.size()) << row.name;
        const questionLines lines = QuestionLinesOf(q, q.questions[row.record]);
        EXPECT_EQ(lines.text, row.question) << row.name;
        EXPECT_EQ(answersOf(lines), row.answers) << row.name;
    }
}

// A record that points nowhere in the text (one made by hand, or one of another quiz) reads nothing.
TEST(QuestionLines, RecordOutsideTheTextGivesEmptyTexts)
{
    quiz q;
    ASSERT_EQ(readQuiz("Q\n2\nA\nB\n", q), "");
    for (uint32_t start : {uint32_t(q.content.size()), uint32_t(q.content.size() + 1), UINT32_MAX}) {
        question record;
        record.start = start;
        record.answerCount = 3;
        const questionLines lines = QuestionLinesOf(q, record);
        EXPECT_EQ(lines.text, "") << start;
        EXPECT_EQ(lines.answerCount, 3) << start;
        EXPECT_EQ(answersOf(lines), (Answers{"", "", ""})) << start;
    }
    const quiz empty;
    question made;
    made.answerCount = 4;
    made.correctTextEntry = 2; // no stored text of that entry
    EXPECT_EQ(QuestionLinesOf(empty, made).text, "");
    EXPECT_EQ(QuestionLinesOf(empty, made).answerCount, 4);
    EXPECT_EQ(CorrectTextOf(empty, made), "");
    EXPECT_EQ(CorrectTextOf(q, q.questions[0]), "") << "never shown";
}

// Records place their lines by 32-bit offsets: a longer text is refused before any of it is read.
TEST(QuizLoader, TextOverTheCapIsRefusedUnread)
{
    const size_t size = size_t(kMaxQuizFileBytes) + 1;
    void* unreadable = ::mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(unreadable, MAP_FAILED);
    quiz q;
    ASSERT_EQ(readQuiz("Q [Image:a.gif]\n2\nA\nB\n", q), "");
    EXPECT_EQ(ReadQuizBytes(nullptr, std::string_view(static_cast<const char*>(unreadable), size), q),
              kQuizUnableToStartMessage);
    EXPECT_TRUE(q.questions.empty());
    EXPECT_EQ(q.questionCount, 0);
    EXPECT_EQ(q.askTotal, 0);
    EXPECT_FALSE(q.hasImages);
    EXPECT_TRUE(q.content.empty());
    EXPECT_FALSE(q.fileText);
    ::munmap(unreadable, size);
}

TEST(QuizLoader, HostileSizesLoadInOnePass)
{
    quiz q;
    const std::string longLine(1 << 20, 'x');
    EXPECT_EQ(readQuiz(longLine + "\n2\n" + longLine + "\nB\n", q), "");
    EXPECT_EQ(QuestionLinesOf(q, q.questions[0]).text.size(), longLine.size());

    std::string many;
    for (int i = 0; i < 100000; ++i)
        many += "Q\n2\nA\nB\n";
    EXPECT_EQ(readQuiz(many, q), "");
    EXPECT_EQ(q.questionCount, 100000);

    // Only line ends, in both kinds, alternating.
    std::string ends;
    for (int i = 0; i < 200000; ++i)
        ends += i % 2 ? "\r" : "\n";
    EXPECT_EQ(readQuiz(ends, q), "The selected quiz does not contain any questions to ask.");
}

TEST(QuizLoader, FileLevel)
{
    const ScratchFolder scratch;
    const std::filesystem::path& dir = scratch.path();
    const std::string path = (dir / "World Capitals.zeb").string();
    WriteBytes(path, "Q\r\n2\r\nA\r\nB\r\n");

    quiz q;
    q.correctCount = 5;
    bool opened = false;
    EXPECT_EQ(LoadQuizRecords(path, q, opened), "");
    EXPECT_TRUE(opened);
    EXPECT_EQ(q.folder, dir.string() + "/");
    EXPECT_EQ(q.correctCount, 0);

    // Well-formed quizzes larger than 64 MiB load: here the last answer runs on as zero bytes to the end
    // of a sparse file.
    const std::string big = (dir / "big.zeb").string();
    WriteBytes(big, "Q\r\n2\r\nA\r\nB");
    const uint64_t bigSize = (uint64_t(64) << 20) + 4096;
    std::filesystem::resize_file(big, bigSize);
    EXPECT_EQ(LoadQuizRecords(big, q, opened), "");
    EXPECT_TRUE(opened);
    ASSERT_EQ(q.questions.size(), 1u);
    EXPECT_EQ(QuestionLinesOf(q, q.questions[0]).answers[1].size(), bigSize - 9);
    std::filesystem::remove(big);

    // Missing files, folders and files that are not regular files cannot be opened; a pipe with no writer
    // or a link to an endless device must not hold the load up. Nor can a file over the size cap.
    ASSERT_EQ(::mkfifo((dir / "pipe.zeb").c_str(), 0644), 0);
    std::filesystem::create_symlink("/dev/zero", dir / "zero.zeb");
    const std::string large = (dir / "large.zeb").string();
    WriteBytes(large, "Q\r\n2\r\nA\r\nB\r\n");
    std::filesystem::resize_file(large, uint64_t(kMaxQuizFileBytes) + 1); // sparse: takes no room on disk
    for (const std::string& bad : {(dir / "missing.zeb").string(), dir.string(), std::string("/dev/zero"),
                                   (dir / "pipe.zeb").string(), (dir / "zero.zeb").string(), large}) {
        quiz other;
        other.correctCount = 5;
        EXPECT_EQ(LoadQuizRecords(bad, other, opened), kQuizUnableToStartMessage) << bad;
        EXPECT_FALSE(opened);
        EXPECT_EQ(other.questionCount, 0);
        EXPECT_EQ(other.correctCount, 5) << "counters keep their values when the file cannot be opened";
    }
}

#if !defined(__SANITIZE_ADDRESS__) // the address sanitizer's own reservations break under a memory limit
namespace {
// Loads the quiz with room for its file's bytes but not for many records; exits with 0 when the load
// was refused like a file that cannot be opened.
[[noreturn]] void loadWithLittleMemory(const std::string& path)
{
    LimitAddressSpaceToRoom(size_t(64) << 20);
    quiz q;
    q.correctCount = 5;
    bool opened = true;
    const bool refused = LoadQuizRecords(path, q, opened) == kQuizUnableToStartMessage && !opened &&
                         q.questions.empty() && q.questionCount == 0 && q.correctCount == 5;
    std::_Exit(refused ? 0 : 1);
}
} // namespace

// A quiz whose records do not fit in the memory left does not end the program. Its 32 MB file fits in
// the 64 MiB left, its 64 MB of records do not.
TEST(QuizLoader, RecordsThatDoNotFitInMemoryAreRefused)
{
    const ScratchFolder scratch;
    const std::string path = scratch.file("dense.zeb");
    std::string dense;
    for (int i = 0; i < 4000000; ++i)
        dense += "Q\n2\nA\nB\n";
    WriteBytes(path, dense);
    EXPECT_EXIT(loadWithLittleMemory(path), ::testing::ExitedWithCode(0), "");
}
#endif

TEST(QuizLoader, FolderOfAQuizPath)
{
    EXPECT_EQ(QuizFolder("/home/a/quiz.zeb"), "/home/a/");
    EXPECT_EQ(QuizFolder("/quiz.zeb"), "/");
    EXPECT_EQ(QuizFolder("quiz.zeb"), std::filesystem::current_path().string() + "/");
}
