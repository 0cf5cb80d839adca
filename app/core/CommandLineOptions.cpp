/*
 * Decides from the command line whether the program answers on the terminal and stops, and writes
 * that answer. RunTerminalOption classifies the parameters through ChooseTerminalOption, prints
 * the help, the version or a complaint, and returns the exit status; an empty optional tells the
 * caller to carry on. The help is put together on each call, because its last lines depend on the
 * program folder and on whether a samples folder exists on disk.
 */
#include "app/core/CommandLineOptions.h"

#include <filesystem>

#include "framework/fwkUtilities.h"
#include "platform/VersionInfo.h"

TerminalOptionChoice ChooseTerminalOption(const std::vector<std::string>& parameters)
{
    for (const std::string& parameter : parameters) {
        if (parameter == "--")
            break;
        // Single-dash switches and file names are passed over, so an option counts wherever it
        // stands before a bare "--".
        if (parameter.rfind("--", 0) != 0)
            continue;
        if (parameter == "--help")
            return {TerminalOption::Help, parameter};
        if (parameter == "--version")
            return {TerminalOption::Version, parameter};
        // Matching is exact and case-sensitive, and the first such argument ends the search:
        // "--Help --version" reports "--Help" as unknown.
        return {TerminalOption::Unknown, parameter};
    }
    return {};
}

namespace {
std::string SamplesAndManualText()
{
    const std::string programFolder = GetAppFolder();
    const std::string samples = InstalledSamplesFolder(programFolder);
    return "The manual is " + programFolder + "Manual.pdf (Help > Manual..., or F1 in the window).\n" +
           (samples.empty() ? std::string("No sample quizzes are installed with this copy of the program.\n")
                            : "The sample quizzes are in " + samples + "\n");
}
} // namespace

std::string InstalledSamplesFolder(const std::string& programFolder)
{
    namespace fs = std::filesystem;
    fs::path above = fs::path(programFolder).lexically_normal();
    if (!above.is_absolute())
        return {};
    // A path ending in '/' has no file name, and its parent_path is the same folder without the
    // slash; left in, the slash would use up the first climb below.
    if (!above.has_filename())
        above = above.parent_path(); // the trailing '/'
    // From /usr/lib/marvoke-zeb the climb tries /usr/lib, then /usr; an architecture folder under
    // lib needs the third level. The root has no relative part, which ends the climb early.
    for (int level = 1; level <= 3 && above.has_relative_path(); ++level) {
        above = above.parent_path();
        const fs::path samples = above / "share" / "marvoke-zeb" / "examples";
        // With an error_code, a folder that cannot be examined counts as not found instead of
        // throwing.
        std::error_code error;
        if (fs::is_directory(samples, error))
            return samples.string() + '/';
    }
    return {};
}

std::string UsageText()
{
    return "Usage: marvoke-zeb [QUIZ.zeb] [SWITCHES]\n"
           "       marvoke-zeb --check QUIZ.zeb\n"
           "Takes multiple-choice quizzes. A first argument ending in .zeb (any letter case) is opened as a quiz.\n"
           "\n"
           "  --check QUIZ.zeb  check a quiz without opening a window, then end\n"
           "                    (exit status 0: nothing wrong, 1: something wrong, 2: incomplete command)\n"
           "  --help            show this help and end\n"
           "  --version         show the version and end\n"
           "\n"
           "Switches, in any letter case:\n"
           "  -userdatainapp    keep the settings, the performance history and the log beside the program\n"
           "  -startinfo        write the program's path and command line to the log at start\n"
           "  -ver              write the versions of the program's parts to the log\n"
           "  -logLow           log each data file read from the disk rather than from an archive\n"
           "  -logToDesktop     write the log to the desktop folder\n"
           "\n" +
           SamplesAndManualText();
}

std::string VersionText()
{
    return GetVersionString("ProductName") + ' ' + ProgramVersion() + '\n';
}

std::optional<int> RunTerminalOption(const std::vector<std::string>& parameters, std::ostream& out,
                                     std::ostream& err)
{
    const TerminalOptionChoice choice = ChooseTerminalOption(parameters);
    switch (choice.option) {
    case TerminalOption::None:
        return std::nullopt;
    case TerminalOption::Help:
        out << UsageText() << std::flush;
        return 0;
    case TerminalOption::Version:
        out << VersionText() << std::flush;
        return 0;
    case TerminalOption::Unknown:
        break;
    }
    // ChooseTerminalOption has no case for --check, so it arrives here as unknown and gets its own
    // message.
    if (choice.argument == "--check")
        err << "marvoke-zeb: --check must be the first argument: marvoke-zeb --check QUIZ.zeb\n";
    else
        err << "marvoke-zeb: unknown option " << choice.argument << " (marvoke-zeb --help lists the options)\n";
    return 2;
}
