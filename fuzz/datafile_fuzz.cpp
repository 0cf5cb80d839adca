// The fuzz input is written as the only DOROZ archive of a temporary data folder; the data file layer
// then reads its directory, and every name a plain parser finds in it is opened, read in small and large
// pieces, sought and closed. Bytes read from an entry must be exactly the archive's own bytes at the
// entry's offset, and never more than the entry holds.
#include "framework/fwkDataFile.h"
#include "framework/fwkUtilities.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Entry {
    std::string name;
    int32_t offset;
    int32_t size;
};

uint32_t Little(const uint8_t* p, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= uint32_t(p[i]) << (8 * i);
    return v;
}

std::string Upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return s;
}

// A direct reading of the directory layout, independent of the layer's reader.
std::vector<Entry> ParseDirectory(const uint8_t* data, size_t size)
{
    std::vector<Entry> entries;
    if (size < 11 || std::memcmp(data, "DOROZ", 5) != 0 || data[6] > 1)
        return entries;
    const int64_t count = int32_t(Little(data + 7, 4));
    size_t at = 11;
    for (int64_t i = 0; i < count; ++i) {
        if (size - at < 11)
            break;
        const uint8_t extra = uint8_t(data[at] - 10);
        const int32_t offset = int32_t(Little(data + at + 1, 4));
        const int32_t length = int32_t(Little(data + at + 5, 4));
        const size_t nameLength = Little(data + at + 9, 2);
        at += 11;
        if (size - at < extra)
            break;
        at += extra;
        if (size - at < nameLength)
            break;
        entries.push_back({std::string(reinterpret_cast<const char*>(data + at), nameLength), offset, length});
        at += nameLength;
    }
    return entries;
}

// The temporary data folder, removed when the process ends.
struct TemporaryFolder {
    TemporaryFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zeb-datafile-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        path = pattern + '/';
    }
    ~TemporaryFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string path;
};

const std::string& DataFolder()
{
    static const TemporaryFolder folder;
    return folder.path;
}

void Check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "datafile_fuzz: %s\n", what);
        std::abort();
    }
}

// The archive's bytes that reading an entry from `position` may return.
std::string Expected(const uint8_t* data, size_t size, const Entry& entry, int64_t position)
{
    const int64_t begin = int64_t(entry.offset) + position;
    const int64_t end = int64_t(entry.offset) + std::max<int32_t>(entry.size, 0);
    if (begin < 0 || begin >= end || begin >= int64_t(size))
        return {};
    return std::string(reinterpret_cast<const char*>(data) + begin, size_t(std::min<int64_t>(end, int64_t(size)) - begin));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& folder = DataFolder();
    if (FILE* f = std::fopen((folder + "a.gfa").c_str(), "wb")) {
        if (size > 0)
            std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    StartDataFileAt(folder);

    const std::vector<Entry> entries = ParseDirectory(data, size);
    bool patched = false;
    for (const Entry& e : entries)
        patched = patched || Upper(e.name).rfind("PATCH", 0) == 0;

    std::vector<std::string> seen;
    for (const Entry& e : entries)
        seen.push_back(Upper(e.name));
    uint8_t buffer[5000];
    unsigned step = 0;
    for (size_t index = 0; index < entries.size() && index < 64; ++index) {
        const Entry& entry = entries[index];
        const bool first = std::find(seen.begin(), seen.begin() + ptrdiff_t(index), seen[index]) ==
                           seen.begin() + ptrdiff_t(index);
        const int32_t h = OpenDataFile(entry.name);
        const int32_t h2 = OpenDataFile(entry.name);
        if (h == 0 || h2 == 0) {
            CloseDataFile(h);
            CloseDataFile(h2);
            continue;
        }
        // The first entry of a name, with no patch folder that might redirect it, is the one read.
        const bool exact = first && !patched;
        std::string got;
        bool complete = false;
        for (int round = 0; round < 4096 && !complete; ++round) {
            const int32_t want = int32_t(1 + (step++ % 7) * (round % 5 == 4 ? 700 : 1));
            const int32_t n = ReadDataFileBytes(h, buffer, want);
            Check(n >= 0 && n <= want, "read count out of range");
            got.append(reinterpret_cast<const char*>(buffer), size_t(n));
            complete = n == 0;
        }
        if (exact) {
            const std::string expected = Expected(data, size, entry, 0);
            Check(got == expected.substr(0, got.size()), "bytes differ from the archive");
            Check(!complete || got.size() == expected.size(), "entry read short");
        }
        Check(got.size() <= size, "more bytes than the archive holds");
        const int32_t entrySize = DataFileSize(h);
        for (int64_t position : {int64_t(0), int64_t(entrySize / 2), int64_t(entrySize) - 1, int64_t(entrySize) + 1,
                                 int64_t(INT32_MAX), int64_t(-1)}) {
            const bool sought = SeekDataFile(h2, int32_t(std::clamp<int64_t>(position, INT32_MIN, INT32_MAX)));
            Check(sought == (position >= 0), "seek result");
            if (!sought)
                continue;
            const int32_t n = ReadDataFileBytes(h2, buffer, 17);
            Check(n >= 0 && n <= 17, "read count out of range after seek");
            if (exact) {
                const std::string expected = Expected(data, size, entry, position);
                Check(std::string(reinterpret_cast<const char*>(buffer), size_t(n)) == expected.substr(0, 17),
                      "bytes after seek differ from the archive");
            }
            (void)DataFileEof(h2);
        }
        CloseDataFile(h);
        (void)ReadDataFile(h2, buffer, 3);
        CloseDataFile(h2);
    }
    // The archive itself, opened from disk by a name in another case: exactly the input's bytes.
    if (std::find(seen.begin(), seen.end(), "A.GFA") == seen.end() && !patched) {
        const int32_t h = OpenDataFile("A.GFA");
        Check(h != 0, "the archive file cannot be opened as a disk file");
        Check(DataFileSize(h) == int32_t(size), "disk file size");
        std::string got;
        for (int32_t n = 1; n > 0;) {
            n = ReadDataFileBytes(h, buffer, int32_t(1 + got.size() % 4099));
            got.append(reinterpret_cast<const char*>(buffer), size_t(n));
        }
        Check(got == std::string(reinterpret_cast<const char*>(data), size), "disk file bytes");
        Check(DataFileEof(h), "disk file end");
        CloseDataFile(h);
    }
    StopDataFile();
    return 0;
}
