// Runs the built program with -startinfo -ver and reads the log it leaves in a fresh user data folder.
// The program keeps its window open, so the test stops it once the last framework unit has registered.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "support/scratch_support.h"

extern char** environ;

namespace {
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        result.push_back(text.substr(start, end - start));
    return result;
}
} // namespace

TEST(ProgramStart, StartInfoAndVersionsReachTheLogInTheUserDataFolder)
{
    const std::string program = std::string(ZEB_BINARY_DIR) + "/marvoke-zeb";
    ASSERT_TRUE(std::filesystem::exists(program)) << program;
    ScratchHome scratch;
    ScopedEnv platform("QT_QPA_PLATFORM", "offscreen");

    std::vector<std::string> arguments = {program, "-startinfo", "-ver"};
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ), 0);

    // fwkIni is the last unit that registers.
    const std::string log = scratch.userDataFolder() + "results.log";
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (text.find("    fwkIni - Version 1.0\r\n") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        text = ReadBytes(log);
    }
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);

    const std::vector<std::string> found = lines(text);
    ASSERT_GE(found.size(), 5u) << text;
    EXPECT_EQ(found[0].rfind("Application \"" + program + "\" started on ", 0), 0u) << found[0];
    EXPECT_NE(found[0].find(" at "), std::string::npos);
    EXPECT_EQ(found[1], "Parameters:");
    EXPECT_EQ(found[2], "    -startinfo");
    EXPECT_EQ(found[3], "    -ver");
    EXPECT_EQ(found[4], "Framework Versions:");

    // Every framework unit but the recent file list registers as it starts, in the order they start.
    const std::vector<std::string> order = {
        "    fwkLog - Version 1.0",          "    fwkDataFile - Version 1.0",    "    fwkUtilities - Version 1.0",
        "    fwkImageJPG - Version Alpha.0", "    fwkImageGIF - Version Alpha.0", "    fwkImage - Version Alpha.0",
        "    fwkIni - Version 1.0"};
    EXPECT_EQ(std::vector<std::string>(found.begin() + 5, found.end()), order) << text;
}
