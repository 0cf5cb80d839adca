// Quiz files keep their bytes as read. For display, text that is valid UTF-8 is shown as UTF-8 and
// anything else as Windows-1252, so quizzes made on Windows and on Linux both read correctly.
#pragma once

#include <string>
#include <string_view>

bool IsValidUtf8(std::string_view bytes);

// The text as UTF-8 for display.
std::string DisplayTextUtf8(std::string_view bytes);
