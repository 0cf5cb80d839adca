#include "datafile_support.h"

#include "framework/fwkDataFile.h"


namespace datafile_test {

namespace {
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
        out.append(uint8_t(e.headerLength - 10), char(0xEE));
        out += e.name;
    }
    return out + data;
}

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
