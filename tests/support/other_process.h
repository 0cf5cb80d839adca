// A second instance of the program for tests of what two instances share: work runs in a forked child
// process, and the two tell each other when they have reached a point through a pair of pipes, so no
// test relies on one of them being quick enough.
#pragma once

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

class OtherProcess {
public:
    // Forks; the child runs work with this object (its own copy) and exits with what work returns.
    explicit OtherProcess(const std::function<int(OtherProcess&)>& work)
    {
        int toParent[2], toChild[2];
        if (::pipe(toParent) != 0 || ::pipe(toChild) != 0)
            return;
        pid_ = ::fork();
        const bool child = pid_ == 0;
        readFd_ = child ? toChild[0] : toParent[0];
        writeFd_ = child ? toParent[1] : toChild[1];
        ::close(child ? toChild[1] : toParent[1]);
        ::close(child ? toParent[0] : toChild[0]);
        if (child)
            ::_exit(work(*this));
    }
    ~OtherProcess()
    {
        finish();
        ::close(readFd_);
        ::close(writeFd_);
    }
    OtherProcess(const OtherProcess&) = delete;
    OtherProcess& operator=(const OtherProcess&) = delete;

    bool started() const { return pid_ > 0; }

    // Either side: tells the other one, or waits for it to tell (false after ten seconds or when the
    // other side has gone without telling).
    void tell()
    {
        const char signal = 1;
        [[maybe_unused]] const ssize_t written = ::write(writeFd_, &signal, 1);
    }
    bool await()
    {
        pollfd ready{readFd_, POLLIN, 0};
        char signal = 0;
        return ::poll(&ready, 1, 10000) == 1 && ::read(readFd_, &signal, 1) == 1;
    }

    // Parent: waits for the child to end (once); its exit status, or -1 when it did not exit normally.
    int finish()
    {
        if (pid_ > 0) {
            int status = 0;
            pid_t ended;
            do {
                ended = ::waitpid(pid_, &status, 0);
            } while (ended < 0 && errno == EINTR);
            exitStatus_ = ended == pid_ && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            pid_ = -1;
        }
        return exitStatus_;
    }

private:
    pid_t pid_ = -1;
    int readFd_ = -1;
    int writeFd_ = -1;
    int exitStatus_ = -1;
};
