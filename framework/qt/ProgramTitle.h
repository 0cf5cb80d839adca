// The program's title: the main window's caption before a quiz is open, and the caption of its message boxes.
#pragma once

inline constexpr const char* appTitle = "Marvoke ZEB";
