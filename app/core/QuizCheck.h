// The quiz checker for authors: `marvoke-zeb --check QUIZ.zeb` loads a quiz with the program's own loader,
// decodes every picture it names with the program's own decoders, and finds "[Sub:" references that the
// window would leave as written. No window and no display: it reports to a stream and answers with an
// exit status (0 nothing wrong, 1 something wrong, 2 a wrong command line). A report shows at most 100
// problem lines, then how many more there are; a tag is shown by at most its first 60 bytes.
//
// How main() uses it, first thing after SetCommandLine and before the application object exists:
//     if (IsQuizCheckCommand(argc, argv)) return RunQuizCheckCommand(argc, argv, std::cout);
#pragma once

#include <ostream>
#include <string>

// True when the first argument is "--check".
bool IsQuizCheckCommand(int argc, const char* const* argv);

// Checks the quiz named after "--check" (relative to the current folder), starting and stopping the
// framework units it needs itself.
int RunQuizCheckCommand(int argc, const char* const* argv, std::ostream& out);

// The check of one quiz file (full path), with the data file and image units already started.
int CheckQuizFile(const std::string& fileName, std::ostream& out);
