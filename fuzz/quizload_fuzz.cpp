// Quiz files as a hostile user might write them: the bytes are read as a quiz, every record's lines are
// read back (also those of a quiz that stopped at an error), and every question is then shown once with
// scripted draws, so the line splitting, the checks, the shuffle and both reference substitutions all
// see the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/core/QuestionPresentation.h"
#include "app/core/QuizLoader.h"
#include "app/core/QuizScoring.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    quiz q;
    const std::string error = ReadQuizText(std::make_shared<std::string>(reinterpret_cast<const char*>(data), size), q);
    uint32_t previousEnd = 0;
    for (const question& record : q.questions) {
        const questionLines lines = QuestionLinesOf(q, record);
        if (lines.text.empty() || lines.answerCount != record.answerCount)
            std::abort(); // every record starts at a question line
        if (record.start < previousEnd || record.end <= record.start || record.end > q.content.size())
            std::abort(); // the blocks lie in the text, one after the other
        previousEnd = record.end;
    }
    if (!error.empty())
        return 0;
    // Draws come from the input's own bytes, so the fuzzer steers the shuffles too.
    ScriptedRandomSource random;
    for (size_t i = 0; i < size && i < 4096; ++i)
        random.Queue(data[i]);
    int32_t current = 0;
    for (int32_t shown = 0; shown < 64; ++shown) {
        PresentedQuestion presented;
        if (!PresentNextQuestion(q, current, random, presented))
            break;
        current = presented.number;
        const AnswerOutcome outcome = MarkAnswer(q, current, (shown % 3) != 1, shown % 2 == 0);
        if (outcome.complete)
            break;
    }
    StatusBarTexts(q);
    CompletionLines(q);
    return 0;
}
