#include "framework/fwkLog.h"

void StartLog() {}
void StopLog() {}
void WriteLog(const std::string&) {}
void RegisterVersion(const std::string&) {}
void WriteStartInfo() {}
std::string LogFilePath() { return {}; }
