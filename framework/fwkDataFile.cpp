// fwkDataFile: data files on disk, in DOROZ archives and in patch folders, read through a
// 4096-byte read-ahead buffer per open file. Linux notes: a backslash in a name is a folder separator on
// disk, a disk name that does not exist exactly is matched ignoring the case of a to z component by
// component, and only regular files are ever opened (a folder, fifo or device never counts as a file).
#include "framework/fwkDataFile.h"

#include "framework/fwkLog.h"
#include "framework/fwkText.h"
#include "framework/fwkUtilities.h"
#include "platform/PathPieces.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int32_t kBufferSize = 4096;
constexpr int32_t kTopUpBelow = 2048;
constexpr int kDiskFile = -1;

struct ArchiveInfo {
    std::string name;     // upper-cased file name without folder: its sort and lookup key
    std::string diskName; // the name as it is on disk, used to open it on a case-sensitive file system
    int32_t openCount = 0;
    int fd = -1;
};

// One directory entry; the names live in one pool so that a directory of millions of tiny entries costs
// a few dozen bytes per entry and nothing is ever reserved from a count read from the file.
struct ArchiveEntry {
    size_t nameStart;
    uint16_t nameLength;
    int32_t archive;
    int32_t size;
    int32_t offset;
};

struct OpenFile {
    int32_t handle = 0;
    int archive = kDiskFile; // index into archives, or kDiskFile
    bool opened = false;
    int32_t position = 0;
    int64_t archivePosition = 0;
    int32_t size = 0;
    int32_t dataOffset = 0;
    int fd = -1;
    bool sourceEnded = false; // the last top-up found no more bytes (cleared by a seek)
    int32_t head = 0; // the valid bytes are buffer[head, head + held)
    int32_t held = 0;
    uint8_t buffer[kBufferSize];
};

struct State {
    std::string dataFolder;
    std::vector<ArchiveInfo> archives;
    std::vector<ArchiveEntry> entries;
    std::string namePool;
    std::vector<size_t> entryIndex; // entries sorted by name, equal names in list order
    std::vector<std::string> patchFolders;
    std::map<std::string, std::string> patchDiskNames; // upper-cased name -> folder name on disk
    std::vector<std::unique_ptr<OpenFile>> openFiles;
    int32_t handleCounter = 1;
    int searchOrder = 1;
    bool logFileSources = false;
};

State& S()
{
    static State state;
    return state;
}

// ---------------------------------------------------------------------------------------------------
// Disk helpers

int OpenRegularFile(const std::string& path)
{
    if (path.empty())
        return -1;
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool IsRegularFile(const std::string& path)
{
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsFolder(const std::string& path)
{
    struct stat st;
    return ::stat(path.empty() ? "." : path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

ssize_t ReadSome(int fd, void* buffer, size_t count)
{
    ssize_t n;
    do {
        n = ::read(fd, buffer, count);
    } while (n < 0 && errno == EINTR);
    return n;
}

ssize_t ReadSomeAt(int fd, void* buffer, size_t count, int64_t at)
{
    ssize_t n;
    do {
        n = ::pread(fd, buffer, count, static_cast<off_t>(at));
    } while (n < 0 && errno == EINTR);
    return n;
}

// The names of a folder's entries, "." and ".." left out, in ascending ordinal order.
std::vector<std::string> ListFolder(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(std::move(name));
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

std::string WithSlashes(std::string name)
{
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

// Finds the regular file `folder` + `relative` (relative uses '/'): the exact path when it is a regular
// file, otherwise a match that ignores the case of a to z in every component of `relative` (folder is
// taken as it is). Among several matches the first in ordinal order is taken. Returns "" when none.
std::string FindDiskFile(const std::string& folder, const std::string& relative)
{
    std::string exact = folder + relative;
    if (IsRegularFile(exact))
        return exact;
    if (relative.empty() || relative.back() == '/')
        return {};
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (start <= relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos)
            end = relative.size();
        if (end > start)
            parts.emplace_back(relative.data() + start, end - start);
        start = end + 1;
    }
    std::string current = folder;
    for (size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        const std::string part(parts[i]);
        auto fits = [&](const std::string& path) { return last ? IsRegularFile(path) : IsFolder(path); };
        if (part == "." || part == "..") {
            if (last)
                return {};
            current += part + '/';
            continue;
        }
        if (fits(current + part)) {
            current += part;
        } else {
            bool found = false;
            for (const std::string& candidate : ListFolder(current)) {
                if (EqualsIgnoringAsciiCase(candidate, part) && fits(current + candidate)) {
                    current += candidate;
                    found = true;
                    break;
                }
            }
            if (!found)
                return {};
        }
        if (!last)
            current += '/';
    }
    return current;
}

// A full path: a leading '/', or the Windows forms (a colon anywhere, as in a drive letter, or two
// leading separators, as in a network path).
bool IsAbsoluteName(const std::string& name)
{
    if (!name.empty() && name[0] == '/')
        return true;
    if (name.size() < 2)
        return false;
    if (name.find(':') != std::string::npos)
        return true;
    return (name[0] == '\\' && name[1] == '\\') || (name[0] == '/' && name[1] == '/');
}

// The disk path of data file `name` (absolute, or relative to the data folder), or "" when no regular
// file of that name exists.
std::string DiskPathOf(const std::string& name)
{
    if (name.find('\0') != std::string::npos)
        return {}; // the file system would see only the part before it
    const std::string path = WithSlashes(name);
    if (!IsAbsoluteName(name))
        return FindDiskFile(S().dataFolder, path);
    if (path[0] == '/') {
        const size_t first = path.find_first_not_of('/');
        return FindDiskFile("/", first == std::string::npos ? std::string() : path.substr(first));
    }
    return FindDiskFile("", path); // a name with a colon: taken relative to the working folder
}

// ---------------------------------------------------------------------------------------------------
// Archive directories

// Sequential reader for directories: a 4096-byte buffer topped up whenever fewer than 2048 bytes are left
// and the file is not at its end. A read that cannot be completed fails.
class SequentialReader {
public:
    explicit SequentialReader(int fd) : fd_(fd) {}

    bool Read(void* destination, size_t count) { return Take(static_cast<uint8_t*>(destination), count); }
    bool Skip(size_t count) { return Take(nullptr, count); }

    template <typename T>
    bool ReadLittleEndian(T& value)
    {
        uint8_t bytes[sizeof(T)];
        if (!Read(bytes, sizeof(T)))
            return false;
        uint64_t v = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            v |= uint64_t(bytes[i]) << (8 * i);
        value = static_cast<T>(v); // two's complement conversion for the signed fields
        return true;
    }

private:
    bool Take(uint8_t* destination, size_t count)
    {
        while (count > 0) {
            if (held_ < size_t(kTopUpBelow) && !ended_)
                TopUp();
            if (held_ == 0)
                return false;
            const size_t n = std::min(count, held_);
            if (destination) {
                std::memcpy(destination, buffer_ + head_, n);
                destination += n;
            }
            head_ += n;
            held_ -= n;
            count -= n;
        }
        return true;
    }

    void TopUp()
    {
        std::memmove(buffer_, buffer_ + head_, held_);
        head_ = 0;
        const ssize_t n = ReadSome(fd_, buffer_ + held_, kBufferSize - held_);
        if (n <= 0)
            ended_ = true; // at the end, or a read error: nothing more comes from this file
        else
            held_ += size_t(n);
    }

    int fd_;
    bool ended_ = false;
    size_t head_ = 0;
    size_t held_ = 0;
    uint8_t buffer_[kBufferSize];
};

std::string_view EntryName(const ArchiveEntry& entry)
{
    return std::string_view(S().namePool).substr(entry.nameStart, entry.nameLength);
}

// Reads one archive's directory onto the entry list. A directory cut short keeps the entries read before
// the fault; one past its limits, or one that does not fit in memory, contributes nothing.
void ReadDirectory(int32_t archiveIndex)
{
    State& s = S();
    const ArchiveInfo& archive = s.archives[size_t(archiveIndex)];
    const int fd = OpenRegularFile(s.dataFolder + archive.diskName);
    if (fd < 0)
        return;
    const size_t firstEntry = s.entries.size();
    const size_t firstNameByte = s.namePool.size();
    std::string refusal;
    try {
        SequentialReader reader(fd);
        char magic[5];
        uint16_t version = 0;
        int32_t count = 0;
        if (reader.Read(magic, 5) && std::memcmp(magic, "DOROZ", 5) == 0 && reader.ReadLittleEndian(version) &&
            (version >> 8) <= 1 && reader.ReadLittleEndian(count)) {
            int64_t directoryBytes = 0;
            for (int64_t i = 0; i < count; ++i) {
                uint8_t headerLength = 0;
                int32_t offset = 0;
                int32_t size = 0;
                uint16_t nameLength = 0;
                if (!reader.ReadLittleEndian(headerLength) || !reader.ReadLittleEndian(offset) ||
                    !reader.ReadLittleEndian(size) || !reader.ReadLittleEndian(nameLength))
                    break;
                const uint8_t extra = uint8_t(headerLength - 10); // modulo 256: a header length below 10 wraps
                if (extra != 0 && !reader.Skip(extra))
                    break;
                const size_t nameStart = s.namePool.size();
                s.namePool.resize(nameStart + nameLength); // at most 65535 bytes for one entry
                if (!reader.Read(s.namePool.data() + nameStart, nameLength)) {
                    s.namePool.resize(nameStart);
                    break;
                }
                // The count in the header may claim anything: what a directory costs is bounded by what
                // has been read of it.
                directoryBytes += 11 + extra + nameLength;
                if (i + 1 > kMaxArchiveDirectoryEntries || directoryBytes > kMaxArchiveDirectoryBytes) {
                    refusal = "its directory passes " + std::to_string(kMaxArchiveDirectoryEntries) + " entries or " +
                              std::to_string(kMaxArchiveDirectoryBytes) + " bytes.";
                    break;
                }
                for (size_t k = nameStart; k < s.namePool.size(); ++k)
                    s.namePool[k] = UpperAscii(s.namePool[k]);
                s.entries.push_back(ArchiveEntry{nameStart, nameLength, archiveIndex, size, offset});
            }
        }
    } catch (const std::bad_alloc&) {
        refusal = "its directory does not fit in memory.";
    }
    ::close(fd);
    if (refusal.empty())
        return;
    s.entries.resize(firstEntry);
    s.namePool.resize(firstNameByte);
    s.entries.shrink_to_fit();
    s.namePool.shrink_to_fit();
    WriteLog("Archive \"" + archive.diskName + "\" skipped: " + refusal);
}

// Index of the first entry (in list order) whose name equals `upperName`, or -1.
int64_t FindEntry(const std::string& upperName)
{
    const State& s = S();
    auto it = std::lower_bound(s.entryIndex.begin(), s.entryIndex.end(), std::string_view(upperName),
                               [&](size_t index, std::string_view name) { return EntryName(s.entries[index]) < name; });
    if (it == s.entryIndex.end() || EntryName(s.entries[*it]) != upperName)
        return -1;
    return int64_t(*it);
}

bool EndsWithGfa(const std::string& name)
{
    return name.size() >= 4 && EqualsIgnoringAsciiCase(std::string_view(name).substr(name.size() - 4), ".GFA");
}

void FindArchives()
{
    State& s = S();
    // Archives sort by their upper-cased names; each keeps its name on disk for opening (names that
    // differ only in case take their disk names in ordinal order).
    std::map<std::string, std::vector<std::string>> diskNames;
    std::vector<std::string> names;
    for (const std::string& name : ListFolder(s.dataFolder)) {
        if (EndsWithGfa(name)) {
            names.push_back(UpperCaseAscii(name));
            diskNames[names.back()].push_back(name);
        }
    }
    SortStringsAscending(names);
    std::map<std::string, size_t> taken;
    for (const std::string& name : names) {
        ArchiveInfo info;
        info.name = name;
        info.diskName = diskNames[name][taken[name]++];
        s.archives.push_back(std::move(info));
    }
    for (size_t i = 0; i < s.archives.size(); ++i)
        ReadDirectory(int32_t(i));
    s.entryIndex.resize(s.entries.size());
    for (size_t i = 0; i < s.entryIndex.size(); ++i)
        s.entryIndex[i] = i;
    std::stable_sort(s.entryIndex.begin(), s.entryIndex.end(),
                     [&](size_t a, size_t b) { return EntryName(s.entries[a]) < EntryName(s.entries[b]); });
}

// Every patch folder name is "PATCH" and a number from 000001 to 999999, so the folders are gathered as
// marks in a table of those numbers and listed from the highest down: linear in the names looked at,
// whatever their order, and each listed once.
void FindPatchFolders()
{
    State& s = S();
    constexpr int kNumbers = 1000000;
    // One bit per number, the listing skipping empty words, and the table made only when the first
    // name is marked (most data folders have no patches): a bit-by-bit walk over a million numbers and
    // 125 KB of fresh memory cleared (about 30 page faults) cost every start of zeb-image about 0.9 ms
    // (on a 16 x 16 picture, fastest of 300 runs on one core: 5.2 against 4.2 ms).
    std::vector<uint64_t> found;
    auto mark = [&](std::string_view digits) {
        int number = 0;
        for (const char digit : digits)
            number = number * 10 + (digit - '0');
        if (found.empty())
            found.resize((kNumbers + 63) / 64);
        found[size_t(number) / 64] |= uint64_t(1) << (number % 64);
    };
    for (const std::string& name : ListFolder(s.dataFolder)) {
        if (name.size() != 11 || name[0] == '.' ||
            !EqualsIgnoringAsciiCase(std::string_view(name).substr(0, 5), "PATCH") ||
            !IsPositiveInteger(name.substr(5, 6)))
            continue;
        mark(std::string_view(name).substr(5, 6));
        if (IsFolder(s.dataFolder + name))
            s.patchDiskNames.emplace(UpperCaseAscii(name), name); // the first in ordinal order stays
    }
    // Archive entry names: "PATCH" + six characters + a backslash or a slash. Many entries share one
    // prefix, so a prefix already looked at is skipped cheaply.
    std::string_view last;
    for (const ArchiveEntry& entry : s.entries) {
        const std::string_view name = EntryName(entry);
        if (name.size() < 12 || name.substr(0, 5) != "PATCH" || (name[11] != '\\' && name[11] != '/'))
            continue;
        const std::string_view digits = name.substr(5, 6);
        if (digits == last)
            continue;
        last = digits;
        if (IsPositiveInteger(std::string(digits)))
            mark(digits);
    }
    for (size_t word = found.size(); word-- > 0;) {
        for (uint64_t bits = found[word]; bits != 0;) {
            const int highest = 63 - std::countl_zero(bits);
            bits &= ~(uint64_t(1) << highest);
            const int number = int(word * 64) + highest;
            if (number == 0)
                continue;
            std::string name = std::to_string(number);
            s.patchFolders.push_back("PATCH" + std::string(6 - name.size(), '0') + name);
        }
    }
}

// Resolving a name through the patches: the first patch folder (highest number first) that holds the
// name on disk or in an archive replaces it by "PATCHnnnnnn\name".
std::string ResolveThroughPatches(const std::string& name)
{
    const State& s = S();
    const std::string rest = WithSlashes(name);
    for (const std::string& folder : s.patchFolders) {
        std::string candidate = folder + '\\' + name;
        // A patch folder seen on disk at start is searched ignoring case; one known only from an
        // archive is tested with its exact name (the lists are not refreshed while the program runs).
        const auto onDisk = s.patchDiskNames.find(folder);
        const bool exists = onDisk == s.patchDiskNames.end()
                                ? IsRegularFile(s.dataFolder + folder + '/' + rest)
                                : !FindDiskFile(s.dataFolder, onDisk->second + '/' + rest).empty();
        if (exists || FindEntry(UpperCaseAscii(candidate)) >= 0)
            return candidate;
    }
    return name;
}

// ---------------------------------------------------------------------------------------------------
// Open files

OpenFile* Find(int32_t handle)
{
    const auto& files = S().openFiles;
    // Decoders mostly read the file opened last.
    if (!files.empty() && files.back()->handle == handle)
        return files.back().get();
    for (const auto& f : files)
        if (f->handle == handle)
            return f.get();
    return nullptr;
}

OpenFile& NewEntry()
{
    State& s = S();
    auto file = std::make_unique<OpenFile>();
    file->handle = s.handleCounter++;
    s.openFiles.push_back(std::move(file));
    return *s.openFiles.back();
}

void RemoveEntry(int32_t handle)
{
    auto& files = S().openFiles;
    for (auto it = files.begin(); it != files.end(); ++it) {
        if ((*it)->handle == handle) {
            files.erase(it);
            return;
        }
    }
}

// Reads up to room (at least 1) of the file's next bytes from its disk file or archive into to;
// the count read, 0 when there are no more.
int32_t ReadFromSource(OpenFile& f, uint8_t* to, int32_t room)
{
    if (f.archive == kDiskFile) {
        const ssize_t n = ReadSome(f.fd, to, size_t(room));
        if (n > 0)
            return int32_t(n);
        f.sourceEnded = true; // at its end (a read error counts as 0 bytes)
        return 0;
    }
    const int64_t end = int64_t(f.dataOffset) + int64_t(f.size);
    if (f.archivePosition >= end || f.archivePosition < 0)
        return 0; // nothing left to fetch (a negative position cannot be reached in the archive file)
    const ArchiveInfo& archive = S().archives[size_t(f.archive)];
    ssize_t n = ReadSomeAt(archive.fd, to, size_t(room), f.archivePosition);
    if (n <= 0) {
        f.sourceEnded = true; // the entry's data runs past the end of the archive file
        return 0;
    }
    n = ssize_t(std::min<int64_t>(n, end - f.archivePosition));
    f.archivePosition += n;
    return int32_t(n);
}

void FillBuffer(OpenFile& f)
{
    if (f.held >= kTopUpBelow || f.sourceEnded)
        return;
    if (f.head > 0) {
        std::memmove(f.buffer, f.buffer + f.head, size_t(f.held));
        f.head = 0;
    }
    f.held += ReadFromSource(f, f.buffer + f.held, kBufferSize - f.held);
}

// Empties the archive and patch lists and gives their memory back.
void ClearLists()
{
    State& s = S();
    s.archives = {};
    s.entries = {};
    s.namePool = {};
    s.entryIndex = {};
    s.patchFolders = {};
    s.patchDiskNames = {};
}

} // namespace

// -------------------------------------------------------------------------------------------------------
// Interface

void StartDataFile()
{
    StartDataFileAt(GetAppFolder());
}

void StartDataFileAt(const std::string& folder)
{
    State& s = S();
    CloseAllDataFiles();
    s.logFileSources = HasSwitch("-logLow");
    RegisterVersion("fwkDataFile - Version 1.0");
    s.dataFolder = WithTrailingSlash(folder);
    s.searchOrder = 1;
    ClearLists();
    s.handleCounter = 1;
    try {
        FindArchives();
        FindPatchFolders();
    } catch (const std::bad_alloc&) {
        // Each directory that does not fit is skipped on its own; this is what is left when even the
        // lists of the ones read do not: the program goes on with the disk alone.
        ClearLists();
        WriteLog("Archives and patch folders skipped: they do not fit in memory.");
    }
}

void StopDataFile()
{
    CloseAllDataFiles();
    ClearLists();
}

int32_t OpenDataFile(const std::string& name)
{
    State& s = S();
    if (s.handleCounter == INT32_MAX)
        return 0; // every handle of this run has been given out

    // Patch folders and archives hold names relative to the data folder: neither may stand in for a file
    // named by its full path, which only the disk serves.
    const bool fullPath = IsAbsoluteName(name);
    const std::string resolved = fullPath ? name : ResolveThroughPatches(name);

    const int64_t entryIndex = fullPath ? -1 : FindEntry(UpperCaseAscii(resolved));
    if (entryIndex >= 0) {
        const ArchiveEntry& entry = s.entries[size_t(entryIndex)];
        ArchiveInfo& archive = s.archives[size_t(entry.archive)];
        OpenFile& f = NewEntry();
        f.archive = entry.archive;
        f.position = 0;
        f.archivePosition = entry.offset;
        f.dataOffset = entry.offset;
        f.size = std::max<int32_t>(entry.size, 0); // a negative size holds no bytes
        bool ok = true;
        if (archive.openCount == 0) {
            archive.fd = OpenRegularFile(s.dataFolder + archive.diskName);
            ok = archive.fd >= 0;
        }
        if (ok) {
            f.opened = true;
            ++archive.openCount;
            return f.handle;
        }
        RemoveEntry(f.handle);
    }

    const std::string path = DiskPathOf(resolved);
    if (path.empty())
        return 0;
    OpenFile& f = NewEntry();
    f.archive = kDiskFile;
    f.fd = OpenRegularFile(path);
    if (f.fd < 0) {
        const int32_t handle = f.handle;
        RemoveEntry(handle);
        return 0;
    }
    struct stat st;
    f.size = ::fstat(f.fd, &st) == 0 ? int32_t(std::min<int64_t>(st.st_size, INT32_MAX)) : 0;
    f.opened = true;
    if (s.logFileSources)
        WriteLog("File \"" + resolved + "\" read from disk.");
    return f.handle;
}

int32_t ReadDataFileBytes(int32_t handle, void* buffer, int32_t count)
{
    if (count < 1 || buffer == nullptr)
        return 0;
    OpenFile* f = Find(handle);
    if (!f || !f->opened)
        return 0;
    auto* out = static_cast<uint8_t*>(buffer);

    // The common case of the decoders' small reads: the buffer needs no top-up and holds them all.
    if (f->held >= kTopUpBelow && count <= f->held && count <= INT32_MAX - f->position) {
        std::memcpy(out, f->buffer + f->head, size_t(count));
        f->head += count;
        f->held -= count;
        f->position += count;
        return count;
    }

    int32_t done = 0;
    int32_t remaining = count;
    while (remaining >= 1) {
        // Once the buffer is empty, a read of a buffer's worth or more goes from the source straight
        // into the caller's buffer: one system call instead of three for each 4 KB. It pays: a 24 MP
        // JPEG, read 64 KB at a time, decodes on every core in 86.4 ms against 92.9.
        if (f->held == 0 && remaining >= kBufferSize && !f->sourceEnded) {
            const int32_t room = std::min(remaining, INT32_MAX - f->position);
            const int32_t n = room > 0 ? ReadFromSource(*f, out + done, room) : 0;
            if (n <= 0)
                break;
            f->head = 0;
            f->position += n;
            done += n;
            remaining -= n;
            continue;
        }
        FillBuffer(*f);
        // Positions are signed 32-bit: a disk file is never read beyond 2^31 - 1 bytes.
        const int32_t n = std::min({remaining, f->held, INT32_MAX - f->position});
        if (n <= 0)
            break; // nothing more to hand over (end of data, or data beyond the archive's end)
        std::memcpy(out + done, f->buffer + f->head, size_t(n));
        f->head += n;
        f->held -= n;
        f->position += n;
        done += n;
        remaining -= n;
        if (remaining > 0 && DataFileEof(handle))
            break;
    }
    return done;
}

bool ReadDataFile(int32_t handle, void* buffer, int32_t count)
{
    return ReadDataFileBytes(handle, buffer, count) == count;
}

bool SeekDataFile(int32_t handle, int32_t position)
{
    OpenFile* f = Find(handle);
    if (!f || !f->opened || position < 0)
        return false;
    if (f->archive == kDiskFile) {
        if (::lseek(f->fd, off_t(position), SEEK_SET) < 0)
            return false;
    } else if (f->archive >= 0) {
        f->archivePosition = int64_t(f->dataOffset) + position;
    }
    f->head = 0;
    f->held = 0;
    f->sourceEnded = false;
    f->position = position;
    return true;
}

bool DataFileEof(int32_t handle)
{
    OpenFile* f = Find(handle);
    if (!f || !f->opened)
        return true;
    if (f->held > 0)
        return false;
    if (f->archive == kDiskFile) {
        struct stat st;
        const off_t at = ::lseek(f->fd, 0, SEEK_CUR);
        return at < 0 || ::fstat(f->fd, &st) != 0 || at >= st.st_size;
    }
    return f->position >= f->size;
}

int32_t DataFileSize(int32_t handle)
{
    OpenFile* f = Find(handle);
    if (!f || !f->opened)
        return 0;
    if (f->archive == kDiskFile) {
        struct stat st;
        if (::fstat(f->fd, &st) != 0)
            return 0;
        return int32_t(std::min<int64_t>(st.st_size, INT32_MAX));
    }
    return f->size;
}

void CloseDataFile(int32_t handle)
{
    OpenFile* f = Find(handle);
    if (!f)
        return;
    if (f->opened) {
        if (f->archive == kDiskFile) {
            ::close(f->fd);
        } else if (f->archive >= 0) {
            ArchiveInfo& archive = S().archives[size_t(f->archive)];
            if (archive.openCount > 0 && --archive.openCount == 0) {
                ::close(archive.fd);
                archive.fd = -1;
            }
        }
    }
    RemoveEntry(handle);
}

void CloseAllDataFiles()
{
    State& s = S();
    while (!s.openFiles.empty())
        CloseDataFile(s.openFiles.front()->handle);
}
