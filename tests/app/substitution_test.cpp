/*
 * Checks how [Sub:n] references in answers are replaced, either by the letter of the panel that
 * shows answer n or, in the verbose form, by that answer's text. Worked examples pin the edge
 * cases, and simple reference versions, which search the text afresh after each change, are
 * compared with the real functions on random texts. An AnswerOrder holds at each panel position
 * the file number of the answer shown there, so finding a letter means searching the order for n.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "app/core/AnswerSubstitution.h"

namespace {
questionLines makeQuestion(std::initializer_list<std::string_view> answers)
{
    questionLines q;
    q.answerCount = int32_t(answers.size());
    size_t i = 0;
    for (std::string_view a : answers)
        q.answers[i++] = a;
    return q;
}

// Takes the answer by value because SubstituteAnswer changes its argument in place, so callers can
// reuse the original.
std::string substituted(std::string answer, const questionLines& q, const AnswerOrder& order)
{
    SubstituteAnswer(answer, q, order);
    return answer;
}

std::string verbose(std::string answer, const questionLines& q, const AnswerOrder& order)
{
    SubstituteAnswerVerbose(answer, q, order);
    return answer;
}

// The rules exactly as written, searching the whole text again after every change.
bool plainNumber(const std::string& text, long long& value)
{
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    // At most one sign is taken; in "+-2" the second one reaches the digit loop and fails there.
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    if (i == text.size())
        return false;
    value = 0;
    for (; i < text.size(); ++i) {
        if (!isdigit(static_cast<unsigned char>(text[i])))
            return false;
        // The clamp keeps long digit runs from overflowing, and 1 << 40 is still far outside 32
        // bits, so the number is refused below.
        value = std::min(value * 10 + (text[i] - '0'), 1LL << 40);
    }
    value = negative ? -value : value;
    // The range is checked after the sign is applied: -2147483648 converts, 2147483648 does not.
    return value >= INT32_MIN && value <= INT32_MAX;
}

std::string plainSubstitute(std::string text, const questionLines& q, const AnswerOrder& order)
{
    for (;;) {
        const size_t p = text.find("[Sub:");
        // Searched from the start of the text, not from the tag, so an earlier bracket as in
        // "Note] see [Sub:2]" stops the work.
        const size_t c = text.find(']');
        if (p == std::string::npos || c == std::string::npos || c < p)
            return text;
        long long n = 0;
        // Tags replaced before this one stay replaced: "[Sub:2] then [Sub:x]" gives "D then
        // [Sub:x]" when answer 2 is on panel D.
        if (!plainNumber(text.substr(p + 5, c - p - 5), n))
            return text;
        int position = -1;
        for (int i = 0; i < q.answerCount; ++i)
            if (order[size_t(i)] == n) {
                position = i;
                break;
            }
        if (position < 0)
            return text;
        // The shortest tag that gets here has 7 characters and becomes one letter, so the text
        // shrinks each round and the loop ends.
        text.replace(p, c - p + 1, 1, char('A' + position));
    }
}

std::string plainVerbose(std::string text, const questionLines& q)
{
    if (text.find("[Sub:") == std::string::npos)
        return text;
    // Kept because text loses its tags as the loop goes on, while a number that does not convert
    // must give back the whole answer and drop the result so far.
    const std::string written = text;
    std::string result;
    for (;;) {
        const size_t p = text.find("[Sub:");
        const size_t c = text.find(']');
        if (p == std::string::npos || c == std::string::npos || c < p)
            return result;
        long long n = 0;
        if (!plainNumber(text.substr(p + 5, c - p - 5), n))
            return written;
        // A number that converts but names no answer keeps what was collected, possibly nothing.
        // The check must come before the index n - 1 is used.
        if (n < 1 || n > q.answerCount)
            return result;
        // Even an empty answer adds its '\r', so result is empty only before the first reference.
        if (!result.empty())
            result += "\rAND";
        result += '\r';
        // The answer's text goes to result and is not searched for tags, so an answer that refers
        // to itself cannot loop.
        result += q.answers[size_t(n - 1)];
        // The pieces around the tag close up and may form a new one: "[Su[Sub:2]b:3]" becomes
        // "[Sub:3]", which the next round finds.
        text.erase(p, c - p + 1);
    }
}
} // namespace

TEST(AnswerSubstitution, WorkedExamples)
{
    const questionLines q = makeQuestion({"Both [Sub:2] and [Sub:3]", "Red", "Blue", "Green"});
    // Answer 2 stands at index 3 and answer 3 at index 0, hence the letters D and A in the rows
    // below.
    const AnswerOrder order{3, 1, 4, 2, 5, 6};
    struct Row {
        const char* written;
        const char* display;
        const char* verboseText;
    } rows[] = {
        {"Both [Sub:2] and [Sub:3]", "Both D and A", "\rRed\rAND\rBlue"},
        {"[Sub:2]", "D", "\rRed"},
        {"Red", "Red", "Red"},
        {"Both [Sub:2] and [Sub:9]", "Both D and [Sub:9]", "\rRed"},
        {"Only [Sub:9]", "Only [Sub:9]", ""},
        {"Note] see [Sub:2]", "Note] see [Sub:2]", ""},
        {"Both [sub:2] and [sub:3]", "Both [sub:2] and [sub:3]", "Both [sub:2] and [sub:3]"},
        // edge cases
        {"[Sub:0] and [Sub:-1]", "[Sub:0] and [Sub:-1]", ""},
        {"[Sub:2] or [Sub:2]", "D or D", "\rRed\rAND\rRed"},
        {"[Sub: 2]", "D", "\rRed"},
        {"[Sub:+2]", "D", "\rRed"},
        {"[Sub:2", "[Sub:2", ""},
        // a number that does not convert leaves the answer as written
        {"[Sub:two]", "[Sub:two]", "[Sub:two]"},
        {"[Sub:2 ]", "[Sub:2 ]", "[Sub:2 ]"},
        {"[Sub:2] then [Sub:x]", "D then [Sub:x]", "[Sub:2] then [Sub:x]"},
        {"[Sub:99999999999]", "[Sub:99999999999]", "[Sub:99999999999]"},
        // removing a tag can join a new one together
        {"[Su[Sub:2]b:3]", "[SuDb:3]", "\rRed\rAND\rBlue"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(substituted(row.written, q, order), row.display) << row.written;
        EXPECT_EQ(verbose(row.written, q, order), row.verboseText) << row.written;
    }
}

// Where a number stops converting decides between "left as written" and "refers to no answer".
TEST(AnswerSubstitution, ReferenceNumbersAtTheEdges)
{
    const struct {
        const char* text;
        bool converts;
        int32_t value;
    } rows[] = {
        {"2147483647", true, INT32_MAX}, {"2147483648", false, 0}, {"-2147483648", true, INT32_MIN},
        {"-2147483649", false, 0},       {"  +0002", true, 2},     {"-0", true, 0},
        {"", false, 0},                  {"  -", false, 0},        {"\t2", false, 0},
        {"+-2", false, 0},
    };
    for (const auto& row : rows) {
        int32_t value = 0;
        EXPECT_EQ(ParseSubReference(row.text, value), row.converts) << row.text;
        if (row.converts) {
            EXPECT_EQ(value, row.value) << row.text;
        }
    }
}

TEST(AnswerSubstitution, ReferenceToItself)
{
    const questionLines q = makeQuestion({"Me [Sub:1]", "Other"});
    const AnswerOrder order{2, 1, 3, 4, 5, 6};
    EXPECT_EQ(substituted("Me [Sub:1]", q, order), "Me B");
    EXPECT_EQ(verbose("Me [Sub:1]", q, order), "\rMe [Sub:1]");
}

TEST(AnswerSubstitution, AgreesWithThePlainRulesOnRandomTexts)
{
    const questionLines q = makeQuestion({"one [Sub:2]", "two", "", "four"});
    const AnswerOrder order{4, 2, 1, 3, 5, 6};
    // Broken pieces such as "[Su" and "b:" let removed tags join new ones, and 5 and 0 name no
    // answer of this four-answer question.
    const char* pieces[] = {"[Sub:", "]", "1", "2", "3", "4", "5", "0", "-", " ", "x", "[", "S", "u", "b", ":", "[Su", "b:"};
    // The fixed seed gives the same engine sequence on each run, so a failure can be repeated.
    std::mt19937 engine(12345);
    std::uniform_int_distribution<size_t> pick(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> length(0, 14);
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        for (int k = length(engine); k > 0; --k)
            text += pieces[pick(engine)];
        ASSERT_EQ(substituted(text, q, order), plainSubstitute(text, q, order)) << '"' << text << '"';
        ASSERT_EQ(verbose(text, q, order), plainVerbose(text, q)) << '"' << text << '"';
    }
}

// The start of the display form is the start of the whole one, wherever it is cut.
TEST(AnswerSubstitution, StartIsTheStartOfTheWhole)
{
    const questionLines q = makeQuestion({"one", "two", "three"});
    const AnswerOrder order{3, 1, 2, 4, 5, 6};
    for (const std::string text : {"a [Sub:1] bb [Sub:3][Sub:2] c", "[Sub:1][Sub:9] tail", "no tags", "[Sub:2"}) {
        const std::string whole = substituted(text, q, order);
        // Goes one past the end to cover a cut longer than the whole text, where substr returns
        // all of it.
        for (size_t cut = 0; cut <= whole.size() + 1; ++cut)
            EXPECT_EQ(SubstitutedAnswerStart(text, q, order, cut), whole.substr(0, cut)) << text << ' ' << cut;
    }
}

TEST(AnswerSubstitution, HostileAnswersStayBounded)
{
    // The answer is 700,000 bytes and refers to itself 100,000 times, so the verbose form would
    // reach about 70 GB without a cap. The letter form only shrinks.
    std::string huge;
    for (int i = 0; i < 100000; ++i)
        huge += "[Sub:1]";
    const questionLines q = makeQuestion({huge, "b"});
    const AnswerOrder order{1, 2, 3, 4, 5, 6};
    EXPECT_EQ(substituted(huge, q, order), std::string(100000, 'A'));
    const std::string v = verbose(huge, q, order);
    EXPECT_LE(v.size(), kMaxVerboseAnswerBytes);
    // The first 8 bytes are the '\r' and the first 7-character tag, which shows that the cap still
    // leaves the start of the text.
    EXPECT_EQ(v.substr(0, 8), "\r[Sub:1]");
}
