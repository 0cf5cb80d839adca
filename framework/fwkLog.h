// The diagnostic log results.log: a start block, the framework version list and lines sent by other
// units. Nothing is written unless a switch asks for it; every failure is silent.
#pragma once

#include <string>

void StartLog();
void StopLog();
void WriteLog(const std::string& message);
void RegisterVersion(const std::string& text);
void WriteStartInfo();
std::string LogFilePath(); // the log folder followed by "results.log", fixed by StartLog
