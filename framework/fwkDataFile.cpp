#include "framework/fwkDataFile.h"

void StartDataFile() {}
void StartDataFileAt(const std::string&) {}
void StopDataFile() {}
int32_t OpenDataFile(const std::string&) { return 0; }
int32_t ReadDataFileBytes(int32_t, void*, int32_t) { return 0; }
bool ReadDataFile(int32_t, void*, int32_t count) { return count == 0; }
bool SeekDataFile(int32_t, int32_t) { return false; }
bool DataFileEof(int32_t) { return true; }
int32_t DataFileSize(int32_t) { return 0; }
void CloseDataFile(int32_t) {}
void CloseAllDataFiles() {}
void AddMemoryFile(const std::string&, std::vector<uint8_t>) {}
void ClearMemoryFiles() {}
