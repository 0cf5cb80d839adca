// The options that answer on the terminal: which argument decides, what is printed, and the built program
// run as a process in a throw-away home, where it must end without a window and without writing a file.
#include "app/core/CommandLineOptions.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "framework/fwkUtilities.h"
#include "support/scratch_support.h"

namespace fs = std::filesystem;

extern char** environ;

namespace {

using Args = std::vector<std::string>;

TEST(TerminalOption, FirstDoubleDashArgumentDecides)
{
    // Arguments with a single dash and plain names are passed over until the first one starting
    // with two dashes, which settles the answer even when a known option follows it. Matching is
    // whole and case-sensitive, a bare -- ends the search, and None comes with an empty argument.
    const struct {
        Args parameters;
        TerminalOption option;
        const char* argument;
    } cases[] = {
        {{}, TerminalOption::None, ""},
        {{"quiz.zeb"}, TerminalOption::None, ""},
        {{"quiz.zeb", "-logLow", "-ver", "-VER", "-startinfo", "-userdatainapp", "-logToDesktop", "-help"},
         TerminalOption::None, ""},
        {{"--help"}, TerminalOption::Help, "--help"},
        {{"quiz.zeb", "-logLow", "--version"}, TerminalOption::Version, "--version"},
        {{"--version", "--help"}, TerminalOption::Version, "--version"},
        {{"--help", "--frobnicate"}, TerminalOption::Help, "--help"},
        {{"--frobnicate", "--help"}, TerminalOption::Unknown, "--frobnicate"},
        {{"--HELP"}, TerminalOption::Unknown, "--HELP"},
        {{"--version=2"}, TerminalOption::Unknown, "--version=2"},
        {{"-logLow", "--check", "quiz.zeb"}, TerminalOption::Unknown, "--check"},
        {{"--", "--help", "--x.zeb"}, TerminalOption::None, ""},
        {{"-", "--version"}, TerminalOption::Version, "--version"},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const auto& p : c.parameters)
            joined += "[" + p + "]";
        const TerminalOptionChoice choice = ChooseTerminalOption(c.parameters);
        EXPECT_EQ(choice.option, c.option) << joined;
        EXPECT_EQ(choice.argument, c.argument) << joined;
    }
}

TEST(TerminalOption, PrintsHelpVersionOrOneLineMistake)
{
    // Both streams gather text across the steps, so out is emptied after each step that prints;
    // err needs no emptying because it stays empty until the last step.
    std::ostringstream out, err;
    EXPECT_EQ(RunTerminalOption({"quiz.zeb"}, out, err), std::nullopt);
    EXPECT_EQ(out.str() + err.str(), "");

    EXPECT_EQ(RunTerminalOption({"--version"}, out, err), 0);
    EXPECT_EQ(out.str(), "Marvoke ZEB 1.1\n");
    EXPECT_EQ(err.str(), "");

    out.str("");
    EXPECT_EQ(RunTerminalOption({"--help"}, out, err), 0);
    // Searching backwards from position 0 can only match at the very start, so this tests the
    // first line of the help.
    EXPECT_EQ(out.str().rfind("Usage: marvoke-zeb [QUIZ.zeb] [SWITCHES]\n", 0), 0u) << out.str();
    // The blank after -ver matters: without it the text would be found inside --version.
    for (const char* listed : {"--check QUIZ.zeb", "--version", "-userdatainapp", "-startinfo", "-ver ", "-logLow",
                               "-logToDesktop"})
        EXPECT_NE(out.str().find(listed), std::string::npos) << listed;
    EXPECT_EQ(err.str(), "");

    out.str("");
    EXPECT_EQ(RunTerminalOption({"--frobnicate"}, out, err), 2);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "marvoke-zeb: unknown option --frobnicate (marvoke-zeb --help lists the options)\n");
}

// The samples are found where the install puts them beside the program, and nowhere else.
TEST(TerminalOption, InstalledSamplesFolder)
{
    ScratchFolder scratch;
    const std::string root = scratch.folder();
    // The lib folders in the table are never made, so the result rests on the program folder's
    // path and on which share folders exist.
    for (const char* made : {"usr/share/marvoke-zeb/examples", "multiarch/share/marvoke-zeb/examples",
                             "build-tree/build", "build-tree/examples", "bare/share/marvoke-zeb"})
        fs::create_directories(root + made);
    // The share folder sits beside lib: two levels up from usr/lib/marvoke-zeb, three from the
    // multiarch folder. The program folder works with or without its closing slash, the answer
    // carries one, and a relative or empty folder gives none.
    const struct {
        std::string programFolder;
        std::string samples; // empty: none
    } cases[] = {
        {root + "usr/lib/marvoke-zeb/", root + "usr/share/marvoke-zeb/examples/"},
        {root + "usr/lib64/marvoke-zeb", root + "usr/share/marvoke-zeb/examples/"},
        {root + "multiarch/lib/x86_64-linux-gnu/marvoke-zeb/", root + "multiarch/share/marvoke-zeb/examples/"},
        {root + "build-tree/build/", ""},     // the source tree's examples are not installed ones
        {root + "bare/lib/marvoke-zeb/", ""}, // a share folder without the samples
        {"/", ""},
        {"", ""},
        {"relative/lib/marvoke-zeb/", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InstalledSamplesFolder(c.programFolder), c.samples) << c.programFolder;
}

TEST(TerminalOption, HelpNamesTheManualAndTheSamples)
{
    ScratchHome scratch;
    const std::string prefix = scratch.folder() + "usr/";
    fs::create_directories(prefix + "lib/marvoke-zeb");
    OverrideAppFolder(prefix + "lib/marvoke-zeb");
    EXPECT_NE(UsageText().find("The manual is " + prefix + "lib/marvoke-zeb/Manual.pdf "), std::string::npos)
        << UsageText();
    // The samples folder does not exist yet. UsageText must look again on each call, since the
    // same prefix gives a different sentence once the folder is made below.
    EXPECT_NE(UsageText().find("No sample quizzes are installed"), std::string::npos) << UsageText();

    fs::create_directories(prefix + "share/marvoke-zeb/examples");
    EXPECT_NE(UsageText().find("The sample quizzes are in " + prefix + "share/marvoke-zeb/examples/\n"),
              std::string::npos)
        << UsageText();
}

// ---- The built program as a process --------------------------------------------------------------------

struct ProcessOutcome {
    // Exit statuses run from 0 to 255, so -1 cannot be taken for one; it also stands for a failed
    // fork and for a run killed at the deadline.
    int status = -1; // the exit status, or -1 when the program did not exit by itself
    std::string out;
    std::string err;
};

// Gives an empty string when the file cannot be opened, so a child that failed before writing
// reads as having printed nothing.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A scratch home holding the home, the XDG folders and the working folder the program runs in; what the
// program prints goes to a scratch folder of its own, so that anything found in the home afterwards was
// written by the program.
class ProgramProcess : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directory(home.root() / "work"); }

    // Runs the program with parameters in the scratch home and waits for its end, at most about a
    // minute. Everything the child needs is built before the fork, so between fork and execve it
    // makes only plain system calls, which stay valid even if the test process has other threads.
    ProcessOutcome run(const Args& parameters)
    {
        // The four variables are dropped before being set anew, since a second entry of the same
        // name would leave it open which one the program reads.
        std::vector<std::string> env;
        for (char** entry = environ; *entry; ++entry) {
            const std::string text = *entry;
            const std::string name = text.substr(0, text.find('='));
            if (name != "HOME" && name != "XDG_DATA_HOME" && name != "XDG_CONFIG_HOME" && name != "QT_QPA_PLATFORM")
                env.push_back(text);
        }
        env.push_back("HOME=" + home.home());
        env.push_back("XDG_DATA_HOME=" + home.dataHome());
        env.push_back("XDG_CONFIG_HOME=" + home.configHome());
        // No display to open: a program that went on to make its window would fail at once instead.
        env.push_back("QT_QPA_PLATFORM=zeb-no-such-platform");

        const std::string program = std::string(ZEB_BINARY_DIR) + "/marvoke-zeb";
        std::vector<std::string> args{program};
        args.insert(args.end(), parameters.begin(), parameters.end());
        // These point into the strings of args and env, so neither vector may change from here on;
        // the null entries mark the ends for execve.
        std::vector<char*> argv, envp;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        const std::string outPath = output.file("stdout");
        const std::string errPath = output.file("stderr");
        const std::string workPath = home.file("work");

        const pid_t child = ::fork();
        // _exit leaves without running the test program's exit handlers or flushing its copied
        // buffers a second time. Its 127 matches no status the tests expect, so a failed set-up or
        // launch shows up as a failure.
        if (child == 0) {
            const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 || ::chdir(workPath.c_str()) != 0)
                ::_exit(127);
            ::execve(program.c_str(), argv.data(), envp.data());
            ::_exit(127);
        }
        ProcessOutcome result;
        if (child < 0)
            return result;
        int status = 0;
        // With WNOHANG waitpid gives 0 while the child runs, so the loop asks every 10 ms and a
        // program that hangs cannot stall a run for much more than 60 seconds.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        pid_t done = 0;
        while ((done = ::waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Still running at the deadline: after the kill it must be waited for, or it would stay
        // behind as a zombie.
        if (done == 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
        } else if (done == child && WIFEXITED(status)) {
            result.status = WEXITSTATUS(status);
        }
        result.out = readFile(outPath);
        result.err = readFile(errPath);
        return result;
    }

    // Lists what is in the scratch home relative to its root. Empty folders are left out because
    // SetUp itself makes one; a folder with content is listed along with it, so work/a.txt gives
    // both work and work/a.txt.
    std::vector<std::string> filesWritten() const
    {
        std::vector<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(home.root()))
            if (!entry.is_directory() || !fs::is_empty(entry.path()))
                found.push_back(fs::relative(entry.path(), home.root()).string());
        return found;
    }

    ScratchHome home;
    ScratchFolder output;
};

TEST_F(ProgramProcess, AnswersOnTheTerminalWithoutWindowOrFiles)
{
    ASSERT_TRUE(fs::is_regular_file(std::string(ZEB_BINARY_DIR) + "/marvoke-zeb")) << "the program is built";
    const struct {
        Args parameters;
        int status;
        std::string out; // expected start of standard output
        std::string err; // expected standard error
    } cases[] = {
        {{"--help"}, 0, "Usage: marvoke-zeb [QUIZ.zeb] [SWITCHES]\n", ""},
        {{"--version"}, 0, VersionText(), ""},
        // The log switches ask for a log, but the version is printed before any unit starts.
        {{"quiz.zeb", "-logToDesktop", "-startinfo", "-ver", "-logLow", "--version"}, 0, VersionText(), ""},
        {{"--frobnicate"}, 2, "", "marvoke-zeb: unknown option --frobnicate (marvoke-zeb --help lists the options)\n"},
        {{"-logLow", "--check", "quiz.zeb"}, 2, "",
         "marvoke-zeb: --check must be the first argument: marvoke-zeb --check QUIZ.zeb\n"},
    };
    for (const auto& c : cases) {
        const std::string what = c.parameters.back();
        const ProcessOutcome result = run(c.parameters);
        EXPECT_EQ(result.status, c.status) << what << "\n" << result.err;
        EXPECT_EQ(result.out.substr(0, c.out.size()), c.out) << what;
        // An empty expected text matches the start of any output, so silence has to be checked on
        // its own.
        if (c.out.empty()) {
            EXPECT_EQ(result.out, "") << what;
        }
        EXPECT_EQ(result.err, c.err) << what;
        EXPECT_EQ(filesWritten(), std::vector<std::string>{}) << what;
    }
    // The table compares the program with VersionText, so the wording itself is pinned here.
    EXPECT_EQ(VersionText(), "Marvoke ZEB 1.1\n");
}

} // namespace
