// The quiz checker for authors: `marvoke-zeb --check QUIZ.zeb` loads a quiz with the program's own loader,
// decodes every picture it names with the program's own decoders, and finds "[Sub:" references that the
// window would leave as written. No window and no display: it reports to a stream and answers with an
// exit status (0 nothing wrong, 1 something wrong, 2 a wrong command line). The loader's message comes
// as the window shows it, followed, for a refused count line, by that line's number and text; a picture
// line says why the picture cannot be shown (no such file, a type the program does not show, a file that
// is not what its extension says, or one that does not decode). Blanks or tabs at the edges of a question
// or an answer are warnings, which leave the exit status alone. A report shows at most 100 lines, then
// how many more there are; a tag, a picture name or a line is shown by at most 60 bytes of it. Running
// out of memory is reported, never the end of the program.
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
