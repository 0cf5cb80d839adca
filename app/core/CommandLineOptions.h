// The options that answer on the terminal and end the program before any window or unit starts:
// "--help" and "--version". Any other argument starting with "--" is a mistake reported in one line, so
// that a mistyped option does not silently open the window. Single-dash switches ("-logLow" and the
// others) and quiz files are left to the units and the window; "--check" is handled before this.
//
// How main() uses it, after SetCommandLine and the quiz checker, before the application object exists:
//     if (const auto status = RunTerminalOption(CommandLineParameters(), std::cout, std::cerr)) return *status;
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

enum class TerminalOption { None, Help, Version, Unknown };

struct TerminalOptionChoice {
    TerminalOption option = TerminalOption::None;
    std::string argument; // the option as written (for Unknown: the one reported)
};

// The first argument starting with "--" decides; "--" alone ends the options, so nothing after it counts.
TerminalOptionChoice ChooseTerminalOption(const std::vector<std::string>& parameters);

// Names the manual and the sample quizzes where this copy of the program finds them.
std::string UsageText();
std::string VersionText(); // from the compiled-in version record

// The installed sample quizzes' folder (ending in '/'), or empty when none is installed with the program
// that runs from programFolder. The install puts the program in PREFIX/LIBDIR/marvoke-zeb/, LIBDIR being
// lib, lib64 or lib/<architecture>, and the samples in PREFIX/share/marvoke-zeb/examples/; a program run
// from its build tree has none.
std::string InstalledSamplesFolder(const std::string& programFolder);

// Prints the help or the version to out (status 0) or a one-line mistake to err (status 2); nothing when
// the command line asks for the window.
std::optional<int> RunTerminalOption(const std::vector<std::string>& parameters, std::ostream& out,
                                     std::ostream& err);
