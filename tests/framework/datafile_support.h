// Test support for fwkDataFile: a small DOROZ archive writer and a reader of whole data files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace datafile_test {

// One directory entry. By default the data is stored after the directory and offset/size describe it;
// offset and size may be forced to any value (the data is still stored, unreferenced).
struct ArchiveEntry {
    ArchiveEntry(std::string name_, std::string data_, uint8_t headerLength_ = 10,
                 std::optional<int32_t> offset_ = {}, std::optional<int32_t> size_ = {})
        : name(std::move(name_)), data(std::move(data_)), headerLength(headerLength_), offset(offset_), size(size_)
    {
    }
    std::string name;
    std::string data;
    uint8_t headerLength = 10;          // bytes after the length byte up to the name
    std::optional<int32_t> offset;      // forced data offset
    std::optional<int32_t> size;        // forced data size
};

struct ArchiveOptions {
    std::string magic = "DOROZ";
    uint8_t versionLow = 1;
    uint8_t versionHigh = 0;
    std::optional<int32_t> count;       // forced entry count (default: the number of entries)
};

// The bytes of an archive holding `entries`.
std::string MakeArchive(const std::vector<ArchiveEntry>& entries, const ArchiveOptions& options = {});

// An archive of filler entries for tests of a directory's size: `entries` entries with header length 10,
// offset 0 and size 0, `bytes` bytes together (11 to 65546 each, the rest of each being a name of NUL
// bytes), then, unless `lastName` is empty, one entry `lastName` for the archive's first 5 bytes ("DOROZ").
// The names are left as holes and the file is extended with a hole to `fileSize`, so that a directory of
// gigabytes takes little room on disk.
struct FillerArchive {
    int64_t entries = 0;
    int64_t bytes = 0;
    std::string lastName;
    std::optional<int32_t> count; // forced entry count (default: the entries written)
    uint64_t fileSize = 0;
};
void WriteFillerArchive(const std::string& path, const FillerArchive& archive);

// Reads a data file to its end through the layer in pieces of `piece` bytes.
std::string ReadAll(int32_t handle, int32_t piece = 4096);

} // namespace datafile_test
