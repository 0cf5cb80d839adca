#include "performance/core/PerformanceStats.h"

#include "performance/core/PercentText.h"

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
// The percentages of attempts with fewer than 64 correct and 64 incorrect answers, computed once by the
// same rule: looking one up costs less than the division, and nearly every attempt is that small.
struct SmallPercentages {
    static constexpr uint32_t limit = 64;
    double values[limit][limit];
    SmallPercentages()
    {
        for (uint32_t correct = 0; correct < limit; ++correct)
            for (uint32_t incorrect = 0; incorrect < limit; ++incorrect)
                values[correct][incorrect] = AttemptPercentage(int32_t(correct), int32_t(incorrect));
    }
    double of(const attempt& entry) const
    {
        if (uint32_t(entry.correct) < limit && uint32_t(entry.incorrect) < limit)
            return values[entry.correct][entry.incorrect];
        return AttemptPercentage(entry.correct, entry.incorrect);
    }
};

// A quiz's figures so far: the sum of its percentages and its best and worst with where they were.
struct Figures {
    double sum = 0;
    double highest = 0, lowest = 0;
    size_t highestAt = 0, lowestAt = 0;
};

// Goes on with a quiz's figures from attempt `from`. Best and worst are chosen without branches: a new
// one comes at no foreseeable attempt.
void countFrom(const SmallPercentages& percentages, const std::vector<attempt>& attempts, size_t from, Figures& figures)
{
    double sum = figures.sum, highest = figures.highest, lowest = figures.lowest;
    size_t highestAt = figures.highestAt, lowestAt = figures.lowestAt;
    for (size_t i = from; i < attempts.size(); ++i) {
        const double percent = percentages.of(attempts[i]);
        sum += percent;
        const bool higher = percent > highest, lower = percent < lowest;
        highest = higher ? percent : highest;
        highestAt = higher ? i : highestAt;
        lowest = lower ? percent : lowest;
        lowestAt = lower ? i : lowestAt;
    }
    figures = {sum, highest, lowest, highestAt, lowestAt};
}

Figures startFigures(const SmallPercentages& percentages, const std::vector<attempt>& attempts)
{
    Figures figures;
    figures.highest = figures.lowest = percentages.of(attempts[0]);
    return figures;
}

// Two quizzes counted side by side, each in one half of the same registers, for the attempts both have;
// then each is finished alone. Every quiz still adds and compares its own percentages one after another
// in its own order, so its figures are exactly those of counting it alone; side by side, the additions of
// one no longer wait for those of the other.
void countPair(const SmallPercentages& percentages, const std::vector<attempt>& first,
               const std::vector<attempt>& second, Figures& firstFigures, Figures& secondFigures)
{
    firstFigures = startFigures(percentages, first);
    secondFigures = startFigures(percentages, second);
    size_t counted = 0; // attempts of both already in their figures
#if defined(__SSE2__)
    const size_t common = std::min(first.size(), second.size());
    __m128d sum = _mm_setzero_pd();
    __m128d highest = _mm_set_pd(secondFigures.highest, firstFigures.highest), lowest = highest;
    __m128i highestAt = _mm_setzero_si128(), lowestAt = _mm_setzero_si128();
    __m128i index = _mm_setzero_si128();
    const __m128i one = _mm_set1_epi64x(1);
    for (size_t i = 0; i < common; ++i) {
        const __m128d percent = _mm_set_pd(percentages.of(second[i]), percentages.of(first[i]));
        sum = _mm_add_pd(sum, percent);
        const __m128d higher = _mm_cmpgt_pd(percent, highest), lower = _mm_cmplt_pd(percent, lowest);
        highest = _mm_or_pd(_mm_and_pd(higher, percent), _mm_andnot_pd(higher, highest));
        lowest = _mm_or_pd(_mm_and_pd(lower, percent), _mm_andnot_pd(lower, lowest));
        const __m128i higherIndex = _mm_castpd_si128(higher), lowerIndex = _mm_castpd_si128(lower);
        highestAt = _mm_or_si128(_mm_and_si128(higherIndex, index), _mm_andnot_si128(higherIndex, highestAt));
        lowestAt = _mm_or_si128(_mm_and_si128(lowerIndex, index), _mm_andnot_si128(lowerIndex, lowestAt));
        index = _mm_add_epi64(index, one);
    }
    double sums[2], highs[2], lows[2];
    uint64_t highAts[2], lowAts[2];
    _mm_storeu_pd(sums, sum);
    _mm_storeu_pd(highs, highest);
    _mm_storeu_pd(lows, lowest);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(highAts), highestAt);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lowAts), lowestAt);
    firstFigures = {sums[0], highs[0], lows[0], size_t(highAts[0]), size_t(lowAts[0])};
    secondFigures = {sums[1], highs[1], lows[1], size_t(highAts[1]), size_t(lowAts[1])};
    counted = common;
#endif
    countFrom(percentages, first, counted, firstFigures);
    countFrom(percentages, second, counted, secondFigures);
}

void setTexts(quizHistory& quiz, const Figures& figures)
{
    quiz.highest = PercentageText(figures.highest);
    quiz.highestDate.assign(quiz.attempts[figures.highestAt].date);
    quiz.lowest = PercentageText(figures.lowest);
    quiz.lowestDate.assign(quiz.attempts[figures.lowestAt].date);
    quiz.average = PercentageText(figures.sum / double(quiz.attempts.size()));
}
} // namespace

void CalcStats(std::vector<quizHistory>& quizzes)
{
    static const SmallPercentages percentages;
    quizHistory* waiting = nullptr; // a quiz with attempts whose partner is still to be found
    for (quizHistory& quiz : quizzes) {
        if (quiz.attempts.empty())
            continue;
        if (!waiting) {
            waiting = &quiz;
            continue;
        }
        Figures first, second;
        countPair(percentages, waiting->attempts, quiz.attempts, first, second);
        setTexts(*waiting, first);
        setTexts(quiz, second);
        waiting = nullptr;
    }
    if (waiting) {
        Figures figures = startFigures(percentages, waiting->attempts);
        countFrom(percentages, waiting->attempts, 0, figures);
        setTexts(*waiting, figures);
    }
}

PerformanceLabelTexts PerformanceLabelTextsFor(const quizHistory* quiz, int32_t selectedAttempt)
{
    PerformanceLabelTexts texts = {
        "Average: ", "Quiz Attempts: ", "Highest Score: ", "Highest Score Date: ", "Lowest Score: ",
        "Lowest Score Date: ", "Most Recent Score: ", "Most Recent Date: ", "Attempt: ", "Date: ",
        "Correct: ", "Incorrect: ", "Total: ", "Score: ",
    };
    if (!quiz)
        return texts;
    auto add = [&texts](PerformanceLabel label, std::string_view value) {
        texts[static_cast<size_t>(label)] += value;
    };
    add(PerformanceLabel::Average, quiz->average);
    add(PerformanceLabel::Attempts, std::to_string(quiz->attemptCount));
    add(PerformanceLabel::Highest, quiz->highest);
    add(PerformanceLabel::HighestDate, quiz->highestDate);
    add(PerformanceLabel::Lowest, quiz->lowest);
    add(PerformanceLabel::LowestDate, quiz->lowestDate);
    if (!quiz->attempts.empty()) {
        add(PerformanceLabel::MostRecentScore, quiz->attempts.back().score);
        add(PerformanceLabel::MostRecentDate, quiz->attempts.back().date);
    }
    if (selectedAttempt < 0 || size_t(selectedAttempt) >= quiz->attempts.size())
        return texts;
    const attempt& selected = quiz->attempts[size_t(selectedAttempt)];
    add(PerformanceLabel::Attempt, std::to_string(int64_t{selectedAttempt} + 1));
    add(PerformanceLabel::Date, selected.date);
    add(PerformanceLabel::Correct, std::to_string(selected.correct));
    add(PerformanceLabel::Incorrect, std::to_string(selected.incorrect));
    add(PerformanceLabel::Total, std::to_string(selected.total));
    add(PerformanceLabel::Score, selected.score);
    return texts;
}
