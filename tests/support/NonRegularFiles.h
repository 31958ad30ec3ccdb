// Special files named like ordinary ones, and a deadline for calls that might block on them.
#pragma once
#include <QString>

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace ostra::test {

// A FIFO at path. RunWithin() frees a reader that blocks in open() by connecting a writer.
class TFifo {
public:
    explicit TFifo(const QString &path) : path_(path.toStdString()) { ok_ = ::mkfifo(path_.c_str(), 0600) == 0; }
    ~TFifo() { ::unlink(path_.c_str()); }
    bool Ok() const { return ok_; }
    // Opens and closes the writing end: a reader blocked in open() returns and then reads EOF.
    void Release() const
    {
        const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) ::close(fd);
    }

private:
    std::string path_;
    bool ok_ = false;
};

// Runs call on another thread; true when it returned within the deadline. When it did not,
// unblock() is called until it does, so the test can fail without hanging.
inline bool RunWithin(std::chrono::milliseconds deadline, const std::function<void()> &call,
                      const std::function<void()> &unblock)
{
    auto done = std::async(std::launch::async, call);
    if (done.wait_for(deadline) == std::future_status::ready) return true;
    while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) unblock();
    return false;
}

} // namespace ostra::test
