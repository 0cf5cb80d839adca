#include "framework/fwkIni.h"

void StartIni() {}
void StopIni() {}
std::string IniFilePath() { return {}; }
std::string ReadIniString(const std::string&, const std::string&, const std::string& d) { return d; }
bool ReadIniBool(const std::string&, const std::string&, bool d) { return d; }
int32_t ReadIniInt(const std::string&, const std::string&, int32_t d) { return d; }
void WriteIniString(const std::string&, const std::string&, const std::string&) {}
void WriteIniBool(const std::string&, const std::string&, bool) {}
void WriteIniInt(const std::string&, const std::string&, int32_t) {}
