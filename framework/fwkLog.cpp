#include "framework/fwkLog.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "framework/fwkUtilities.h"

namespace {
struct LogState {
    std::string folder;
    std::string fileName;
    std::string startStamp;
    bool startBlockWritten = false;
    bool versionHeaderWritten = false;
};
LogState state;

// Date and time in the user's locale formats (the program sets the locale from the environment at start).
std::string startStampNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char date[128] = {};
    char time[128] = {};
    std::strftime(date, sizeof date, "%x", &local);
    std::strftime(time, sizeof time, "%X", &local);
    return std::string(date) + " at " + time;
}

void writeLine(std::FILE* file, const std::string& line)
{
    std::fwrite(line.data(), 1, line.size(), file);
    std::fwrite("\r\n", 1, 2, file);
}
} // namespace

void StartLog()
{
    std::string folder;
    if (HasSwitch("-logToDesktop"))
        folder = GetDesktopFolder();
    // Nothing creates the desktop folder, and many Linux setups have none: writing there would lose the
    // log, so a desktop that is not an existing folder counts as no desktop.
    std::error_code error;
    if (!folder.empty() && !std::filesystem::is_directory(folder, error))
        folder.clear();
    if (folder.empty())
        folder = GetUserDataFolder();
    state.folder = folder;
    state.fileName = "results.log";
    std::remove(LogFilePath().c_str());

    state.startBlockWritten = false;
    state.startStamp = startStampNow();
    if (HasSwitch("-startinfo"))
        WriteStartInfo();
    state.versionHeaderWritten = false;
    RegisterVersion("fwkLog - Version 1.0");
}

void StopLog() { state = LogState(); }

void WriteStartInfo()
{
    if (state.startBlockWritten)
        return;
    state.startBlockWritten = true; // tried once per run, whatever happens
    std::FILE* file = std::fopen(LogFilePath().c_str(), "wb");
    if (!file)
        return;
    writeLine(file, "Application \"" + GetExecutablePath() + "\" started on " + state.startStamp);
    writeLine(file, "Parameters:");
    if (CommandLineParameters().empty())
        writeLine(file, "    (None)");
    for (const auto& parameter : CommandLineParameters())
        writeLine(file, "    " + parameter);
    std::fclose(file);
}

void WriteLog(const std::string& message)
{
    WriteStartInfo();
    std::FILE* file = std::fopen(LogFilePath().c_str(), "ab");
    if (!file)
        return;
    writeLine(file, message);
    std::fclose(file);
}

void RegisterVersion(const std::string& text)
{
    if (!HasSwitch("-ver"))
        return;
    if (!state.versionHeaderWritten) {
        WriteLog("Framework Versions:");
        state.versionHeaderWritten = true;
    }
    WriteLog("    " + text);
}

std::string LogFilePath() { return state.fileName.empty() ? std::string() : state.folder + state.fileName; }
