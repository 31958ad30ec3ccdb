/*
 * Turns SIGTERM and SIGINT into bytes on a non-blocking pipe. InstallQuitSignals creates the pipe
 * once and sets both handlers, and ConnectQuitSignals then watches the pipe's read end from the
 * event loop. ConnectQuitSignals does nothing unless the pipe already exists, so the install call
 * must come first.
 */
#include "app/QuitSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace ostra {

namespace {

int gPipe[2] = {-1, -1};

void OnSignal(int)
{
    // The handler can interrupt code that is about to read errno, so errno is restored after the
    // write.
    const int saved = errno;
    const char c = 1;
    const ssize_t n = ::write(gPipe[1], &c, 1);
    (void)n;
    errno = saved;
}

} // namespace

bool InstallQuitSignals()
{
    if (gPipe[0] < 0 && ::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &sa, nullptr) == 0 && ::sigaction(SIGINT, &sa, nullptr) == 0;
}

void ConnectQuitSignals(QObject *owner, std::function<void()> onSignal)
{
    if (gPipe[0] < 0) return;
    auto *notifier = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [onSignal = std::move(onSignal)] {
        char buf[64];
        // All pending bytes are drained first, so several signals that arrive before one wake-up
        // lead to a single onSignal call.
        while (::read(gPipe[0], buf, sizeof buf) > 0) {
        }
        onSignal();
    });
}

} // namespace ostra
