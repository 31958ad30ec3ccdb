// Running a piece of a test in a forked child, optionally without root's privileges, so that
// permission checks hold even when the tests run as root.
#pragma once

#include <functional>
#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ostra::test {

constexpr int kChildCrashed = 255;

// Runs body in a child process and returns its result (0..254), or kChildCrashed. With
// dropRoot a root process gives up its privileges first (user and group "nobody"), so the child
// sees file permissions as an ordinary user does; folders it needs must be open to others.
inline int RunInChild(const std::function<int()> &body, bool dropRoot)
{
    const pid_t pid = ::fork();
    if (pid < 0) return kChildCrashed;
    if (pid == 0) {
        if (dropRoot && ::geteuid() == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(kChildCrashed);
        }
        ::_exit(body() & 0xFF);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return kChildCrashed;
    return WEXITSTATUS(status);
}

} // namespace ostra::test
