// Loading a generated quiz into its records from its file, against reading the same file's lines with
// std::getline into a vector of strings in the same run (the aim is at most twice that: the counter
// "vs_getline"), for 100,000 and 1,000,000 questions; the larger load against the smaller one, one after
// the other ("growth", about 10 when the load grows linearly). The memory a load takes at its peak,
// over the file's size ("peak_vs_file", aimed below 4), for the generated million questions and for a
// dense quiz of minimal questions, where the records weigh most against the text. And answering one
// question in the real window with a short and with a long transcript behind it (the two should cost
// about the same). And a quiz of 256 MiB of empty lines against reading its file ("vs_read", aimed at
// most 4: the load reads the file, then passes over it three times at memory speed).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/AnswerPanel.h"
#include "app/UntMain.h"
#include "app/core/ProgramUnits.h"
#include "app/core/QuizLoader.h"
#include "framework/fwkFile.h"
#include "BenchScratch.h"
#include "PairedTiming.h"
#include "PeakMemory.h"

namespace {

std::string generatedQuiz(int questions)
{
    std::string text;
    for (int i = 1; i <= questions; ++i) {
        const std::string n = std::to_string(i);
        text += "Question " + n + ": which of these belongs to item " + n + "?\r\n4\r\n";
        for (const char* kind : {"The right answer for ", "A wrong answer for ", "Another wrong answer for "})
            text += kind + n + "\r\n";
        text += i % 10 == 0 ? "NONE OF THE ABOVE\r\n\r\n" : "Yet another wrong answer\r\n\r\n";
    }
    return text;
}

// The generated quizzes live in a folder of their own under the temporary folder, removed at exit.
class ScratchQuizzes {
public:
    // About 80 MB of the smallest questions a quiz can hold, written a piece at a time.
    const std::string& denseQuiz()
    {
        if (densePath_.empty()) {
            densePath_ = folder_.file("dense.zeb");
            std::string piece;
            for (int i = 0; i < 100000; ++i)
                piece += "Q\n2\nA\nB\n";
            std::ofstream out(densePath_, std::ios::binary);
            for (int i = 0; i < 100; ++i)
                out << piece;
        }
        return densePath_;
    }

    // 256 MiB of empty lines, CR LF and CR alone in turn, then one question line.
    const std::string& emptyLinesQuiz()
    {
        if (emptyPath_.empty()) {
            emptyPath_ = folder_.file("empty-lines.zeb");
            std::string piece;
            for (int i = 0; i < (1 << 20) / 3; ++i)
                piece += i % 64 < 32 ? "\r\n" : "\r";
            piece.resize(1 << 20, '\r');
            std::ofstream out(emptyPath_, std::ios::binary);
            for (int i = 0; i < 256; ++i)
                out << piece;
            out << "Q";
        }
        return emptyPath_;
    }

    const std::string& quizOf(int questions)
    {
        auto [entry, isNew] = paths_.try_emplace(questions);
        if (isNew) {
            entry->second = folder_.file("generated-" + std::to_string(questions) + ".zeb");
            std::ofstream(entry->second, std::ios::binary) << generatedQuiz(questions);
        }
        return entry->second;
    }

private:
    const BenchScratch folder_{"quizload"};
    std::map<int, std::string> paths_;
    std::string densePath_;
    std::string emptyPath_;
};

ScratchQuizzes& scratch()
{
    static ScratchQuizzes quizzes;
    return quizzes;
}

// The reference: the file's lines read with std::getline, each into a string of its own.
void getlineLines(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(std::move(line));
    benchmark::DoNotOptimize(lines.data());
}

// The memory a load takes at its peak, over the file's size. Registered first, before other loads leave
// freed memory behind.
void BM_LoadPeakMemory(benchmark::State& state, const std::string& (*quizPath)())
{
    const std::string& path = quizPath();
    const double fileBytes = double(std::filesystem::file_size(path));
    double peak = 0;
    for (auto _ : state) {
        peak = std::max(peak, PeakBytesAddedBy([&] {
            quiz q;
            bool opened = false;
            if (!LoadQuizRecords(path, q, opened).empty())
                state.SkipWithError("the quiz did not load");
            benchmark::DoNotOptimize(q.questions.data());
        }));
    }
    state.counters["peak_vs_file"] = peak / fileBytes;
}

const std::string& generatedMillion() { return scratch().quizOf(1000000); }
const std::string& denseQuiz() { return scratch().denseQuiz(); }

// Loads the quiz at path as the program does, and checks that all of it was read.
void loadQuiz(benchmark::State& state, const std::string& path, int questions)
{
    quiz q;
    bool opened = false;
    const std::string error = LoadQuizRecords(path, q, opened);
    if (!error.empty() || q.questionCount != questions)
        state.SkipWithError("the generated quiz did not load");
    benchmark::DoNotOptimize(q.questions.data());
}

// The program loads a quiz into memory fresh from the system. Without this the heap would recycle the
// smaller quiz's blocks from one load to the next but never the larger one's, and the sizes would not
// compare.
void freshLargeBlocks() { ::mallopt(M_MMAP_THRESHOLD, 1 << 20); }

// One untimed round first: the first reading of a file just generated pays for writing it out, which
// a larger file, timed once or twice, could not spread over enough rounds.
template <class Work, class Reference>
void warmUp(Work&& work, Reference&& reference)
{
    work();
    reference();
}

// Every load is followed by one reading of the reference, so both meet the same state of the machine.
void BM_LoadQuiz(benchmark::State& state)
{
    freshLargeBlocks();
    const int questions = int(state.range(0));
    const std::string& path = scratch().quizOf(questions);
    auto load = [&] { loadQuiz(state, path, questions); };
    auto reference = [&] { getlineLines(path); };
    warmUp(load, reference);
    TimeAgainstReference(state, "vs_getline", load, reference);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(std::filesystem::file_size(path)));
}

// Runs of empty lines, as a hostile quiz holds by the gigabyte, pass at memory speed: the load against
// reading the file's bytes (the aim is at most four times that: the counter "vs_read").
void BM_LoadEmptyLines(benchmark::State& state)
{
    freshLargeBlocks();
    const std::string& path = scratch().emptyLinesQuiz();
    auto load = [&] {
        quiz q;
        bool opened = false;
        if (LoadQuizRecords(path, q, opened).find("does not indicate") == std::string::npos)
            state.SkipWithError("the quiz was not read to its end");
    };
    auto reference = [&] {
        std::string bytes;
        ReadWholeFile(path, size_t(kMaxQuizFileBytes), bytes);
        benchmark::DoNotOptimize(bytes.data());
    };
    warmUp(load, reference);
    TimeAgainstReference(state, "vs_read", load, reference);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(std::filesystem::file_size(path)));
}

// Ten times the questions should take about ten times as long: the loads alternate, so both meet the
// same state of the machine.
void BM_LoadGrowth(benchmark::State& state)
{
    freshLargeBlocks();
    const std::string& small = scratch().quizOf(100000);
    const std::string& large = scratch().quizOf(1000000);
    auto loadLarge = [&] { loadQuiz(state, large, 1000000); };
    auto loadSmall = [&] { loadQuiz(state, small, 100000); };
    warmUp(loadLarge, loadSmall);
    TimeAgainstReference(state, "growth", loadLarge, loadSmall);
}

// One window for the whole program, offscreen, with its settings in a folder of its own.
TmainForm& benchWindow()
{
    static TmainForm* form = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "quizload_bench";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
        static const BenchScratch home("quizload-home");
        home.holdDataAndConfigHomes();
        StartProgramUnits();
        auto* window = new TmainForm;
        window->show();
        QApplication::processEvents();
        return window;
    }();
    return *form;
}

// With "Ask Questions Until Correct" on, wrong answers never end the run.
void answerWrongly(TmainForm& form)
{
    for (TAnswerPanel* panel : form.pnlAnswer) {
        if (!panel->isHidden() && panel->tag == 0) {
            emit panel->mouseUp(panel, Qt::LeftButton, 1, 1);
            return;
        }
    }
}

void BM_AnswerWithTranscriptOf(benchmark::State& state)
{
    TmainForm& form = benchWindow();
    if (!form.reaskUntilCorrect)
        form.AskQuestionsUntilCorrect1Click();
    const std::string& path = scratch().quizOf(200);
    form.pnlAnswer[0]->hide(); // ends the previous run without the question of abandoning it
    form.LoadQuizFile(path);
    for (int64_t i = 0; i < state.range(0); ++i)
        answerWrongly(form);
    QApplication::processEvents();
    for (auto _ : state) {
        answerWrongly(form);
        QApplication::processEvents();
    }
}
} // namespace

BENCHMARK_CAPTURE(BM_LoadPeakMemory, generated_1M, generatedMillion)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadPeakMemory, dense_80MB, denseQuiz)->Iterations(1)->Unit(benchmark::kMillisecond);
// The growth first: the reference's millions of small strings leave the heap in a state that slows the
// loads after them, the larger more than the smaller.
BENCHMARK(BM_LoadGrowth)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_LoadQuiz)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_LoadEmptyLines)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_AnswerWithTranscriptOf)->Arg(100)->Arg(5000)->Unit(benchmark::kMicrosecond);
