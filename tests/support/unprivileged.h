// Runs the body of a permission test as an ordinary user. Root reads and writes whatever the modes say, so
// such a case cannot be made as root; when the suite runs as root (as CI does), the body runs in a forked
// child that has given up root for the user "nobody", after the given folders were handed to that user.
// The child's failures are printed as usual and fail the test through its exit status.
#pragma once

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

inline void RunUnprivileged(const std::vector<std::filesystem::path>& folders, const std::function<void()>& body)
{
    if (::geteuid() != 0) {
        body();
        return;
    }
    constexpr uid_t kNobody = 65534;
    for (const std::filesystem::path& folder : folders) {
        ASSERT_EQ(::chown(folder.c_str(), kNobody, kNobody), 0) << folder;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            ASSERT_EQ(::lchown(entry.path().c_str(), kNobody, kNobody), 0) << entry.path();
    }
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0 || ::geteuid() == 0)
            ::_exit(2);
        body();
        std::fflush(nullptr);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
    }
    ASSERT_TRUE(WIFEXITED(status)) << "the unprivileged body did not end normally";
    EXPECT_NE(WEXITSTATUS(status), 2) << "could not become the user nobody";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the unprivileged body failed (see above)";
}
