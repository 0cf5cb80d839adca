#include "framework/fwkFile.h"
#include "framework/fwkHugePages.h"
#include "platform/PathPieces.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <new>
#include <stdexcept>
#include <thread>

namespace {

// Every temporary file is ".<name>" + this + six characters from mkstemp, so a later start can tell
// ours from anything else in the folder.
constexpr std::string_view kTemporaryMark = ".zeb-tmp-";
constexpr size_t kRandomLength = 6;
constexpr int kMaxLinkHops = 40; // as the kernel allows when it resolves a path

int openRetrying(const char* path, int flags)
{
    int fd;
    do {
        fd = ::open(path, flags);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Why a path could not be looked at or opened, errno being set by the failing call.
FileReadResult failureOf(const std::string& path, int error)
{
    switch (error) {
    case ENOENT: {
        struct stat link {};
        // A link naming nothing is not a missing file: what it should name cannot be judged.
        return ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode) ? FileReadResult::Unreadable
                                                                            : FileReadResult::Missing;
    }
    case ENOTDIR:
        return FileReadResult::Missing;
    case ENXIO: // a socket, or a device without its driver
    case ENODEV:
    case EISDIR:
        return FileReadResult::NotRegular;
    default:
        return FileReadResult::Unreadable;
    }
}

FileReadResult readOpened(int fd, size_t cap, std::string& bytes)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return FileReadResult::Unreadable;
    if (!S_ISREG(info.st_mode))
        return FileReadResult::NotRegular;
    if (info.st_size < 0 || uint64_t(info.st_size) > cap)
        return FileReadResult::TooLarge;
    // One byte past the cap shows a file that grew beyond it; a file that reports no size (as those
    // under /proc do) is read by growing the buffer.
    const size_t limit = cap < SIZE_MAX ? cap + 1 : cap;
    const size_t expected = std::min(size_t(info.st_size) + 1, limit);
    bytes.reserve(expected);
    AdviseHugePages(bytes.data(), bytes.capacity());
    bytes.resize(expected);
    size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (filled >= limit)
                break;
            const size_t larger = bytes.size() > limit / 2 ? limit : std::max<size_t>(bytes.size() * 2, 65536);
            bytes.resize(std::min(larger, limit));
        }
        const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return FileReadResult::Unreadable;
        if (got == 0)
            break;
        filled += size_t(got);
    }
    if (filled > cap)
        return FileReadResult::TooLarge;
    bytes.resize(filled);
    return FileReadResult::Ok;
}

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes.remove_prefix(size_t(written));
    }
    return true;
}

bool readLink(const std::string& path, std::string& target)
{
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (length < 0)
            return false;
        if (size_t(length) < buffer.size()) {
            buffer.resize(size_t(length));
            target = std::move(buffer);
            return !target.empty();
        }
        if (buffer.size() >= 65536)
            return false;
        buffer.resize(buffer.size() * 2);
    }
}

// The file a path finally names, following links one by one: exists tells whether it is there (info
// then holds its status). False for a link naming nothing, a loop, or a path that cannot be looked at.
bool finalTarget(const std::string& path, std::string& target, struct stat& info, bool& exists)
{
    std::string current = path;
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        if (::lstat(current.c_str(), &info) != 0) {
            if (errno != ENOENT || hop > 0)
                return false;
            exists = false;
            target = std::move(current);
            return true;
        }
        if (!S_ISLNK(info.st_mode)) {
            exists = true;
            target = std::move(current);
            return true;
        }
        std::string named;
        if (!readLink(current, named))
            return false;
        current = named.front() == '/' ? named : std::string(FolderPart(current)) + named;
    }
    return false;
}

mode_t currentUmask()
{
    // Read where the kernel shows it: setting it to learn it would race with other threads creating files.
    std::string status;
    if (ReadWholeFile("/proc/self/status", 1 << 20, status) == FileReadResult::Ok) {
        const size_t at = status.find("\nUmask:");
        if (at != std::string::npos) {
            mode_t mask = 0;
            size_t digit = status.find_first_not_of(" \t", at + 7);
            bool any = false;
            for (; digit < status.size() && status[digit] >= '0' && status[digit] <= '7'; ++digit, any = true)
                mask = mode_t(mask * 8 + mode_t(status[digit] - '0'));
            if (any)
                return mask & 0777;
        }
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

bool isTemporaryName(std::string_view name)
{
    if (name.size() < 2 + kTemporaryMark.size() + kRandomLength || name.front() != '.')
        return false;
    const std::string_view random = name.substr(name.size() - kRandomLength);
    const std::string_view mark = name.substr(name.size() - kRandomLength - kTemporaryMark.size(), kTemporaryMark.size());
    return mark == kTemporaryMark && std::all_of(random.begin(), random.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
           });
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Writes the temporary file and renames it over target. The lock is held until the rename is done, so
// RemoveStaleTemporaryFiles in another instance leaves the file alone meanwhile.
bool writeAndRename(int fd, const std::string& temporary, const std::string& target, std::string_view bytes,
                    mode_t mode)
{
    // Only a cleanup deleting the file can hold its lock, and the name must still be ours: a cleanup may
    // have taken it between its creation and the lock.
    struct stat opened {}, named {};
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &opened) != 0 || ::lstat(temporary.c_str(), &named) != 0 ||
        !sameFile(opened, named))
        return false;
    if (!writeAll(fd, bytes) || ::fchmod(fd, mode) != 0 || ::fsync(fd) != 0 ||
        ::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

// Makes the rename itself durable. Some file systems cannot sync a folder; the file is in place by
// then either way, so this is not a failure of the replacement.
void syncFolder(const std::string& folder)
{
    const int fd = openRetrying(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// Takes an flock (LOCK_SH or LOCK_EX) on fd, waiting at most patience for another holder. flock cannot
// wait for a limited time itself: it is tried again, less often as the wait goes on.
FileLock::State lockWithin(int fd, int operation, std::chrono::milliseconds patience)
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    std::chrono::milliseconds pause(1);
    for (;;) {
        if (::flock(fd, operation | LOCK_NB) == 0)
            return FileLock::State::Held;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return FileLock::State::Unavailable;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return FileLock::State::Busy;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
}

} // namespace

FileReadResult ReadWholeFile(const std::string& path, size_t cap, std::string& bytes)
{
    bytes.clear();
    // Looked at before it is opened, so a device is never opened at all; the open descriptor is checked
    // again in case the name changed in between.
    struct stat named {};
    if (::stat(path.c_str(), &named) != 0)
        return failureOf(path, errno);
    if (!S_ISREG(named.st_mode))
        return FileReadResult::NotRegular;
    const int fd = openRetrying(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return failureOf(path, errno);
    const Descriptor file(fd);
    FileReadResult result;
    try {
        result = readOpened(fd, cap, bytes);
    } catch (const std::bad_alloc&) {
        result = FileReadResult::Unreadable;
    } catch (const std::length_error&) {
        result = FileReadResult::Unreadable;
    }
    if (result != FileReadResult::Ok)
        std::string().swap(bytes);
    return result;
}

bool ReplaceFile(const std::string& path, std::string_view bytes)
{
    std::string target;
    struct stat old {};
    bool exists = false;
    if (!finalTarget(path, target, old, exists))
        return false;
    mode_t mode;
    if (!exists) {
        mode = 0666 & ~currentUmask();
    } else {
        // A file without any write bit stays read-only even for a user (root) whom the bits do not stop.
        if (!S_ISREG(old.st_mode) || (old.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0)
            return false;
        mode = old.st_mode & 07777;
    }
    const std::string folder(FolderPart(target));
    const std::string name = target.substr(folder.size());
    if (name.empty())
        return false;
    std::string temporary = folder + "." + name + std::string(kTemporaryMark) + std::string(kRandomLength, 'X');
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool replaced = writeAndRename(fd, temporary, target, bytes, mode);
    ::close(fd);
    if (replaced)
        syncFolder(folder);
    return replaced;
}

bool WriteNewFile(const std::string& path, std::string_view bytes)
{
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !written) {
        ::unlink(path.c_str());
        return false;
    }
    syncFolder(std::string(FolderPart(path)));
    return true;
}

void RemoveStaleTemporaryFiles(const std::string& folder)
{
    DIR* const dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        if (!isTemporaryName(entry->d_name))
            continue;
        const int fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        // A writer holds its lock until its file is renamed away; a lock taken at once means the writer
        // is gone. The name is checked to still be the locked file before it goes.
        struct stat opened {}, named {};
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(opened, named))
            ::unlinkat(dirFd, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

FileLock::FileLock(const std::string& path, Kind kind, std::chrono::milliseconds patience)
{
    const std::string folder(FolderPart(path));
    const int fd = openRetrying(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    state_ = lockWithin(fd, kind == Shared ? LOCK_SH : LOCK_EX, patience);
    if (held())
        fd_ = fd;
    else
        ::close(fd);
}

FileLock::~FileLock()
{
    if (fd_ >= 0)
        ::close(fd_); // the last handle of the open folder going releases the flock
}
