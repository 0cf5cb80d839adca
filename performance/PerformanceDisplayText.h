// Turns bytes read from performance.dat into text for the screen: valid UTF-8 is shown as UTF-8, any
// other bytes as Windows-1252, so histories written on Windows and on Linux both read correctly.
#pragma once

#include <QString>
#include <string>

QString PerformanceDisplayText(const std::string& bytes);
