// Reading a program file whole and replacing one whole, with one policy for every such file (settings,
// performance history, quizzes, desktop files). The bytes read belong to the caller's string; every
// failure is a return value: nothing here throws, shows or logs anything.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

enum class FileReadResult {
    Ok,
    Missing,    // nothing by that name (nor a link of that name)
    Unreadable, // no permission, an I/O error, a link naming nothing, or no memory for the bytes
    NotRegular, // a folder, a pipe, a device, a socket: decided without waiting for anything
    TooLarge,   // more than the cap bytes, also when the file grew past it while being read
};

// Reads the regular file at path (a link is followed) into bytes. Never reads more than cap + 1
// bytes and never blocks on a pipe or device. bytes is empty unless the result is Ok.
FileReadResult ReadWholeFile(const std::string& path, size_t cap, std::string& bytes);

// Replaces the file at path by bytes: a temporary file in the same folder is written, synced, given
// the old file's permissions (a new file 0666 less the umask) and renamed over the old one. A link is
// followed to the file it finally names, which is replaced while the link stays. Refused, with false:
// a link naming nothing or into a missing folder, a target that is not a regular file, a file without
// write permission (even for a user who could override it), and any write that fails. After a refusal
// or failure the old file is as it was and no temporary file is left.
bool ReplaceFile(const std::string& path, std::string_view bytes);

// Creates a new file at path holding bytes (0666 less the umask), synced before it returns. Refused, with
// false, when anything is there by that name already (a link too), so no earlier file is ever overwritten.
// A write that fails leaves no file behind.
bool WriteNewFile(const std::string& path, std::string_view bytes);

// Deletes the temporary files a ReplaceFile in folder left behind when its process was killed; those
// another running writer still holds are left alone.
void RemoveStaleTemporaryFiles(const std::string& folder);

// An advisory lock on a file, taken by every instance of the program that reads, appends to or replaces
// it, so that none rewrites the file from a reading another has changed since. The lock is an flock on
// the folder that holds the file: the file itself is replaced by a rename, and a lock on the old one
// would not exclude a writer of the new one; a companion lock file would litter the folder. All files of
// one folder share the lock, which is held only for the moments of one reading or writing. A second
// FileLock in the same process waits for the first like any other holder.
class FileLock {
public:
    enum Kind { Shared, Exclusive };
    enum class State {
        Held,
        Busy,        // another holder kept it for the whole of the wait
        Unavailable, // the folder cannot be opened or the file system cannot lock (as some network ones)
    };
    static constexpr std::chrono::milliseconds kPatience{5000};

    FileLock(const std::string& path, Kind kind, std::chrono::milliseconds patience = kPatience);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    State state() const { return state_; }
    bool held() const { return state_ == State::Held; }

private:
    int fd_ = -1;
    State state_ = State::Unavailable;
};
