// The quiz named on the command line: the first argument when its extension is ".zeb" in any case.
#pragma once

#include <string>
#include <vector>

// The first parameter made absolute against `startFolder` when it names a quiz file; empty otherwise
// (no parameters, or a switch or other file first).
std::string CommandLineQuizPath(const std::vector<std::string>& parameters, const std::string& startFolder);
