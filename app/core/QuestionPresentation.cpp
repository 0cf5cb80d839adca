/*
 * Picks an unasked question at random and prepares its line and answer panels. PresentNextQuestion
 * drives the rest: it chooses, shuffles, moves the "above" answers, and only then builds the
 * texts, because references inside answers become letters of the final order. An AnswerOrder maps
 * panel position to answer number in the file, both 1-based. The asked flags are only read here.
 */
#include "app/core/QuestionPresentation.h"

#include <algorithm>
#include <utility>

#include "app/core/UntUtils.h"
#include "framework/fwkText.h"

int32_t ChooseQuestion(const quiz& q, int32_t lastQuestion, RandomSource& random)
{
    // The smaller of the two counts keeps the walk inside the vector.
    const int32_t count = std::min<int32_t>(q.questionCount, int32_t(q.questions.size()));
    if (count < 1)
        return 0;
    const int32_t start = random.Random(count) + 1;
    bool passed = false;
    int32_t n = start;
    // With 2 and 4 unasked, 2 the last question and the start at 2, the walk passes 2 over and
    // returns 4. Were 2 the only one left, it would come round to the start and return 2 after
    // all.
    for (;;) {
        if (!q.questions[size_t(n - 1)].asked) {
            if (!passed && n == lastQuestion)
                passed = true;
            else
                return n;
        }
        n = n == count ? 1 : n + 1;
        if (n == start)
            return passed ? lastQuestion : 0;
    }
}

AnswerOrder ShuffleAnswers(int32_t answerCount, RandomSource& random)
{
    AnswerOrder order{1, 2, 3, 4, 5, 6};
    const int32_t n = std::clamp<int32_t>(answerCount, 1, kMaxAnswers);
    const int32_t swaps = random.Random(5) + 3;
    for (int32_t s = 0; s < swaps; ++s) {
        const int32_t i = random.Random(n) + 1;
        int32_t k = random.Random(n) + 1;
        // Equal positions would waste the exchange, so the second moves on by one, wrapping round:
        // 3 and 3 of 3 become 3 and 1. With a single answer it wraps back to itself and nothing
        // changes.
        if (k == i) {
            ++k;
            if (k > n)
                k = 1;
        }
        std::swap(order[size_t(i - 1)], order[size_t(k - 1)]);
    }
    return order;
}

void MoveAboveAnswersLast(AnswerOrder& order, const questionLines& q)
{
    const int32_t n = std::clamp<int32_t>(q.answerCount, 1, kMaxAnswers);
    int32_t allPos = 0;
    int32_t nonePos = 0;
    // Positions are 1-based and 0 means not found; if a text occurs twice, the later position
    // counts.
    for (int32_t p = 1; p <= n; ++p) {
        const std::string_view answer = q.answers[size_t(order[size_t(p - 1)] - 1)];
        if (EqualsIgnoringAsciiCase(answer, "ALL OF THE ABOVE"))
            allPos = p;
        else if (EqualsIgnoringAsciiCase(answer, "NONE OF THE ABOVE"))
            nonePos = p;
    }
    auto exchange = [&order](int32_t a, int32_t b) { std::swap(order[size_t(a - 1)], order[size_t(b - 1)]); };
    if (allPos && nonePos) {
        exchange(n, nonePos);
        // The first exchange may have moved the other answer. With n = 4, ALL at 4 and NONE at 2,
        // NONE goes to 4 and ALL to 2, so ALL must be taken from 2 to reach 3.
        if (allPos == n)
            allPos = nonePos;
        exchange(n - 1, allPos);
    } else if (allPos) {
        exchange(n, allPos);
    } else if (nonePos) {
        exchange(n, nonePos);
    }
}

QuestionTagPlace FindQuestionTag(std::string_view line)
{
    const size_t p1 = PosNoCase("[Image:", line);
    const size_t p2 = PosNoCase("]", line);
    if (p1 == 0 || p2 == 0 || p2 < p1)
        return {};
    // PosNoCase counts from 1, so p1 needs one taken off while p2 is already the offset past the
    // bracket: "See [Image:a.jpg]" gives 5 and 17, thus start 4 and end 17.
    return {true, p1 - 1, p2};
}

std::string_view PictureNameAt(std::string_view line, const QuestionTagPlace& place)
{
    if (!place.found)
        return {};
    constexpr size_t kOpening = std::string_view("[Image:").size();
    return line.substr(place.start + kOpening, place.end - 1 - place.start - kOpening);
}

std::string_view QuestionLineParts::pictureName() const
{
    // Leaves out the seven bytes of "[Image:" and the closing bracket. The view points into `tag`,
    // so it lasts only as long as these parts do.
    return hasTag ? std::string_view(tag).substr(7, tag.size() - 8) : std::string_view();
}

QuestionLineParts SplitQuestionLine(std::string_view line, std::string_view numberPrefix)
{
    QuestionLineParts parts;
    const QuestionTagPlace place = FindQuestionTag(line);
    const size_t beforeEnd = place.found ? place.start : line.size();
    parts.before.reserve(numberPrefix.size() + beforeEnd);
    parts.before.append(numberPrefix).append(line.substr(0, beforeEnd));
    if (!place.found)
        return parts;
    parts.hasTag = true;
    parts.tag = line.substr(place.start, place.end - place.start);
    parts.after = line.substr(place.end);
    return parts;
}

std::string PanelCaptionPrefix(int32_t position) { return std::string("    ") + char('A' + position - 1) + ") "; }

bool PresentNextQuestion(quiz& q, int32_t lastQuestion, RandomSource& random, PresentedQuestion& out)
{
    const int32_t chosen = ChooseQuestion(q, lastQuestion, random);
    if (chosen == 0)
        return false;
    question& record = q.questions[size_t(chosen - 1)];
    const questionLines lines = QuestionLinesOf(q, record);
    const int32_t n = std::clamp<int32_t>(record.answerCount, 1, kMaxAnswers);
    out = PresentedQuestion{};
    out.number = chosen;
    out.answerCount = n;
    out.order = ShuffleAnswers(n, random);
    MoveAboveAnswersLast(out.order, lines);

    // Numbered by answers given, right or wrong: two correct and one incorrect give "4) ". The
    // 64-bit sum cannot overflow.
    const std::string number = std::to_string(int64_t(q.correctCount) + q.incorrectCount + 1) + ") ";
    out.line = SplitQuestionLine(lines.text, number);

    for (int32_t p = 1; p <= n; ++p) {
        const int32_t answerNumber = out.order[size_t(p - 1)];
        const std::string_view answer = lines.answers[size_t(answerNumber - 1)];
        // A reference and the letter it becomes are ASCII, so the display text reads as the answer does.
        const ByteReading reading = ReadingOfBytes(answer);
        // One byte over the cap is asked for, so that a longer answer shows itself in the test
        // below.
        std::string display = SubstitutedAnswerStart(answer, lines, out.order, kMaxShownAnswerBytes + 1);
        if (display.size() > kMaxShownAnswerBytes) {
            size_t cut = kMaxShownAnswerBytes;
            // Bytes of the form 10xxxxxx continue a character, so the cut backs up to its first
            // byte and drops it whole. A two-byte character starting at 30005 moves the cut from
            // 30006 to 30005.
            while (reading == ByteReading::Utf8 && cut > 0 && (uint8_t(display[cut]) & 0xC0) == 0x80)
                --cut;
            display.resize(cut);
        }
        out.displayTexts[size_t(p - 1)] = std::move(display);
        out.displayReadings[size_t(p - 1)] = reading;
        // The file's first answer is the correct one, and the tag follows it to its shuffled
        // panel.
        out.tags[size_t(p - 1)] = answerNumber == 1 ? 1 : 0;
        if (answerNumber != 1)
            continue;
        std::string verbose(answer);
        SubstituteAnswerVerbose(verbose, lines, out.order);
        // A question asked again usually has the same correct text: keep the one stored, so asking
        // until correct does not pile up copies.
        if (CorrectTextOf(q, record) != verbose) {
            if (!q.shownTexts)
                q.shownTexts = std::make_shared<std::vector<std::string>>();
            q.shownTexts->push_back(std::move(verbose));
            // The size after adding is a 1-based entry, which leaves 0 free for a record with no
            // stored text.
            record.correctTextEntry = uint32_t(q.shownTexts->size());
        }
    }
    ++q.shownCount;
    return true;
}

int32_t AnswerPanelHeight(int32_t areaHeight, int32_t panelLeft, int32_t answerCount)
{
    if (answerCount < 1)
        return 0;
    // The inset is taken off at both ends: a height of 310, an inset of 5 and 4 answers give 300 /
    // 4 = 75. Any remainder stays unused.
    const int32_t room = areaHeight - 2 * panelLeft;
    return room > 0 ? room / answerCount : 0;
}
