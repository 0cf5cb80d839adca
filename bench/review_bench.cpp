// The missed questions of a quiz of a million questions, 100,000 of them missed: completing a run (the
// set's lines gathered, the set file rewritten under its lock, the questions to review found again) and
// starting its review (the set read from the file, its questions found in the quiz, the review run made
// and its first question shown), each against loading the same quiz from its text in the same run (the
// counter "vs_load": the load reads the text already in memory, while these also read or write the set
// file and hash every question line). Both should take well under a second.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/core/MissedQuestions.h"
#include "app/core/MissedSetFile.h"
#include "app/core/QuestionPresentation.h"
#include "app/core/QuizLoader.h"
#include "BenchScratch.h"
#include "PairedTiming.h"

namespace {
constexpr int kQuestions = 1000000;
constexpr int kMissedEvery = 10;

struct Fixture {
    const BenchScratch folder{"review"};
    const std::string setPath = folder.file("missed.txt");
    std::shared_ptr<const std::string> text;
    quiz loaded;
    std::vector<int32_t> missed; // as a run notes them: each wrong answer, some questions twice

    Fixture()
    {
        auto bytes = std::make_shared<std::string>();
        for (int i = 1; i <= kQuestions; ++i) {
            const std::string n = std::to_string(i);
            *bytes += "Question " + n + ": which of these belongs to item " + n + "?\r\n3\r\nThe right answer for " +
                      n + "\r\nA wrong answer\r\nNONE OF THE ABOVE\r\n\r\n";
        }
        text = bytes;
        if (!ReadQuizBytes(text, *text, loaded).empty())
            std::abort();
        for (int32_t n = kQuestions; n >= 1; n -= kMissedEvery) {
            missed.push_back(n);
            if (n % 3 == 0)
                missed.push_back(n);
        }
        // Another quiz's set shares the file, as it would in use.
        std::vector<std::string_view> other(1000, "A question of another quiz");
        StoreMissedSet(setPath, "Another quiz", other);
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void loadReference(Fixture& f)
{
    quiz q;
    benchmark::DoNotOptimize(ReadQuizBytes(f.text, *f.text, q));
}

void BM_CompleteRun(benchmark::State& state)
{
    Fixture& f = fixture();
    auto complete = [&] {
        const std::vector<std::string_view> lines = MissedQuestionLines(f.loaded, f.missed);
        if (!StoreMissedSet(f.setPath, "Generated", lines))
            state.SkipWithError("the set was not stored");
        const std::vector<int32_t> review = QuestionsWithLines(f.loaded, f.loaded.questions, lines);
        if (review.size() != size_t(kQuestions / kMissedEvery))
            state.SkipWithError("the review lost questions");
    };
    TimeAgainstReference(state, "vs_load", complete, [&] { loadReference(f); });
}
BENCHMARK(BM_CompleteRun)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_StartReview(benchmark::State& state)
{
    Fixture& f = fixture();
    StoreMissedSet(f.setPath, "Generated", MissedQuestionLines(f.loaded, f.missed));
    auto start = [&] {
        const std::vector<int32_t> numbers =
            QuestionsWithLines(f.loaded, f.loaded.questions, ReadMissedSet(f.setPath, "GENERATED"));
        quiz run = f.loaded;
        StartReviewRun(run, f.loaded.questions, numbers);
        ScriptedRandomSource random;
        PresentedQuestion shown;
        if (run.questionCount != kQuestions / kMissedEvery || !PresentNextQuestion(run, 0, random, shown))
            state.SkipWithError("the review did not start");
        benchmark::DoNotOptimize(shown);
    };
    TimeAgainstReference(state, "vs_load", start, [&] { loadReference(f); });
}
BENCHMARK(BM_StartReview)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
} // namespace
