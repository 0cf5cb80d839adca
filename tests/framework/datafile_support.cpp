/*
 * Builds archives for the tests and reads data files back through the layer under test. One writer
 * assembles a small archive in memory, where header fields can be forced to values that do not
 * match the content; the other writes straight to disk and leaves names as holes, so huge
 * directories stay cheap. Both lay out their numbers through the same little-endian helper.
 */
#include "datafile_support.h"

#include "framework/fwkDataFile.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include <unistd.h>

namespace datafile_test {

namespace {
// Lowest byte first: 0x0102 in 2 bytes gives 02 01. Higher bytes are dropped, so a negative count
// cast to uint32_t keeps its 32-bit pattern.
void Put(std::string& out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += char((value >> (8 * i)) & 0xFF);
}
} // namespace

std::string MakeArchive(const std::vector<ArchiveEntry>& entries, const ArchiveOptions& options)
{
    std::string out = options.magic;
    out += char(options.versionLow);
    out += char(options.versionHigh);
    Put(out, uint32_t(options.count.value_or(int32_t(entries.size()))), 4);
    // The reader skips (L - 10) mod 256 bytes after the 11 fixed bytes, whatever L is.
    size_t directorySize = 0;
    for (const ArchiveEntry& e : entries)
        directorySize += 11 + uint8_t(e.headerLength - 10) + e.name.size();
    // Default offsets count from the start of the archive. With one entry "a.txt" and header
    // length 10 the data starts at 11 + 11 + 5 = 27.
    size_t dataAt = out.size() + directorySize;
    std::string data;
    for (const ArchiveEntry& e : entries) {
        const int32_t offset = e.offset.value_or(int32_t(dataAt + data.size()));
        const int32_t size = e.size.value_or(int32_t(e.data.size()));
        data += e.data;
        out += char(e.headerLength);
        Put(out, uint32_t(offset), 4);
        Put(out, uint32_t(size), 4);
        Put(out, e.name.size(), 2);
        // Must add as many bytes as the directorySize sum assumed, or the default offsets would
        // miss their data.
        out.append(uint8_t(e.headerLength - 10), char(0xEE));
        out += e.name;
    }
    return out + data;
}

void WriteFillerArchive(const std::string& path, const FillerArchive& archive)
{
    const int64_t written = archive.entries + (archive.lastName.empty() ? 0 : 1);
    std::string header = "DOROZ";
    Put(header, 0, 2);
    Put(header, uint32_t(archive.count.value_or(int32_t(written))), 4);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        throw std::runtime_error("cannot write " + path);
    std::fwrite(header.data(), 1, header.size(), file);
    int64_t at = int64_t(header.size());
    // 25 bytes over 2 entries give 13 and 12. With no entries the body never runs, so nothing is
    // divided by zero.
    for (int64_t i = 0; i < archive.entries; ++i) {
        // The bytes shared out evenly, the remainder one by one to the first entries.
        const int64_t entryBytes = archive.bytes / archive.entries + (i < archive.bytes % archive.entries ? 1 : 0);
        if (entryBytes < 11 || entryBytes > 11 + 65535)
            throw std::invalid_argument("filler entries hold 11 to 65546 bytes");
        std::string entry(1, char(10));
        Put(entry, 0, 8);
        Put(entry, uint64_t(entryBytes - 11), 2);
        std::fwrite(entry.data(), 1, entry.size(), file);
        at += entryBytes;
        if (entryBytes > 11)
            std::fseek(file, long(at), SEEK_SET); // the name stays a hole
    }
    if (!archive.lastName.empty()) {
        std::string entry(1, char(10));
        Put(entry, 0, 4);
        Put(entry, 5, 4);
        Put(entry, archive.lastName.size(), 2);
        entry += archive.lastName;
        std::fwrite(entry.data(), 1, entry.size(), file);
        at += int64_t(entry.size());
    }
    // Also gives a last filler name, left as a hole behind the end, its room.
    const uint64_t size = std::max(uint64_t(at), archive.fileSize);
    // The stdio buffer is flushed first, because ftruncate works on the descriptor beneath it.
    const bool failed = std::fflush(file) != 0 || ::ftruncate(::fileno(file), off_t(size)) != 0;
    std::fclose(file);
    if (failed)
        throw std::runtime_error("cannot write " + path);
}

// A short read marks the end, so "abcdef" in pieces of 3 takes reads of 3, 3 and 0. The piece must
// be at least 1, as a read of 0 out of 0 would never count as short.
std::string ReadAll(int32_t handle, int32_t piece)
{
    std::string out;
    std::vector<char> buffer(static_cast<size_t>(piece));
    for (;;) {
        const int32_t n = ReadDataFileBytes(handle, buffer.data(), piece);
        out.append(buffer.data(), size_t(n));
        if (n < piece)
            return out;
    }
}

} // namespace datafile_test
