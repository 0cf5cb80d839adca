// Loading a generated quiz of 100,000 questions, against reading the same bytes into memory in the same
// run (the aim is at most three times that: the counter "vs_read"); and answering one question in the
// real window with a short and with a long transcript behind it (the two should cost about the same).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/AnswerPanel.h"
#include "app/UntMain.h"
#include "app/core/ProgramUnits.h"
#include "app/core/QuizLoader.h"
#include "PairedTiming.h"

namespace {
constexpr int kQuestions = 100000;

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

const std::string& quizPath()
{
    static const std::string path = [] {
        const auto file = std::filesystem::temp_directory_path() / "zeb-bench-100k.zeb";
        std::ofstream(file, std::ios::binary) << generatedQuiz(kQuestions);
        return file.string();
    }();
    return path;
}

// The reference: the file's bytes read into memory, nothing else.
size_t readQuizBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::string bytes(size_t(in.tellg()), '\0');
    in.seekg(0);
    in.read(bytes.data(), std::streamsize(bytes.size()));
    benchmark::DoNotOptimize(bytes.data());
    return bytes.size();
}

void BM_ReadQuizBytes(benchmark::State& state)
{
    const std::string& path = quizPath();
    for (auto _ : state)
        readQuizBytes(path);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(std::filesystem::file_size(path)));
}

// Every load is followed by one reading of the bytes, so both meet the same state of the machine; the
// counter "vs_read" is the load time divided by the reading time.
void BM_LoadQuiz(benchmark::State& state)
{
    const std::string& path = quizPath();
    TimeAgainstReference(
        state, "vs_read",
        [&] {
            quiz q;
            bool opened = false;
            const std::string error = LoadQuizRecords(path, q, opened);
            if (!error.empty() || q.questionCount != kQuestions)
                state.SkipWithError("the generated quiz did not load");
            benchmark::DoNotOptimize(q.questions.data());
        },
        [&] { readQuizBytes(path); });
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(std::filesystem::file_size(path)));
}

// One window for the whole program, offscreen, with its settings in a folder of its own.
TmainForm& benchWindow()
{
    static QTemporaryDir* home = nullptr;
    static TmainForm* form = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "quizload_bench";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
        home = new QTemporaryDir;
        qputenv("XDG_DATA_HOME", (home->path() + "/data").toUtf8());
        qputenv("XDG_CONFIG_HOME", (home->path() + "/config").toUtf8());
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
    static const std::string path = [] {
        const auto file = std::filesystem::temp_directory_path() / "zeb-bench-200.zeb";
        std::ofstream(file, std::ios::binary) << generatedQuiz(200);
        return file.string();
    }();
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

BENCHMARK(BM_ReadQuizBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadQuiz)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_AnswerWithTranscriptOf)->Arg(100)->Arg(5000)->Unit(benchmark::kMicrosecond);

