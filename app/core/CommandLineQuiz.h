// Which paths name a quiz file, and the quiz named on the command line: the first argument when it names one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Whether the path names a quiz file: its name's extension is ".zeb" in any case.
bool IsQuizFileName(std::string_view path);

// The first parameter made absolute against `startFolder` when it names a quiz file; empty otherwise
// (no parameters, or a switch or other file first).
std::string CommandLineQuizPath(const std::vector<std::string>& parameters, const std::string& startFolder);
