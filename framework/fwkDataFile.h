// Read-only access to data files: loose files on disk, entries of DOROZ archives ("*.gfa") and patch
// folders that override both. Callers hold small integer handles (0 = the open failed); reads never go
// past a file's end, and nothing here writes, renames or reports to the user.
#pragma once

#include <cstdint>
#include <string>

// Starts the unit on the application folder; StartDataFileAt lets tests use another data folder.
void StartDataFile();
void StartDataFileAt(const std::string& dataFolder);
void StopDataFile();

// What one archive's directory may cost at start: its entries, and its bytes from the end of the header to
// the end of the last name. A directory past either is refused whole, with a line in the log; an archive
// whose directory does not fit in memory is skipped the same way.
constexpr int32_t kMaxArchiveDirectoryEntries = 1 << 20;
constexpr int64_t kMaxArchiveDirectoryBytes = int64_t(1) << 25;

int32_t OpenDataFile(const std::string& name);
int32_t ReadDataFileBytes(int32_t handle, void* buffer, int32_t count);
bool ReadDataFile(int32_t handle, void* buffer, int32_t count);
bool SeekDataFile(int32_t handle, int32_t position);
bool DataFileEof(int32_t handle);
int32_t DataFileSize(int32_t handle);
void CloseDataFile(int32_t handle);
void CloseAllDataFiles();
