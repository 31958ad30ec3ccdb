/*
 * Turns an archive picture name into a path inside the startup archive folder. It can first ask
 * the archiver host to unpack the file, by sending a WM_COPYDATA request to the host window. It
 * can then poll until the path is a readable regular file. The sender handle is kept in one atomic
 * that SetHostRequestSender writes; until it is written, requests carry 0. FetchArchiveFile looks
 * the name up in the browse list and hands it to FetchArchiveEntry.
 */
#include "viewer/window/uViewArchive.h"
#include "platform/FileName.h"

#include "common/AppGlobals.h"
#include "viewer/folderlist/BrowseList.h"
#include "viewer/window/uViewHandOff.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ostra {

namespace {

// Atomic because the loader's worker thread reads it through SendHostRequest while the window
// thread may set it.
std::atomic<WindowHandle> gSender{0};

// The readability probe: the file opens for reading and is a plain file.
bool CanOpenForReading(const QString &path)
{
    const QByteArray p = NameToBytes(path);
    // O_NONBLOCK keeps opening a FIFO or device from blocking the poll; such files then fail the
    // S_ISREG test below.
    const int fd = ::open(p.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    return regular;
}

bool Exists(const QString &path)
{
    struct stat st {};
    return ::stat(NameToBytes(path).constData(), &st) == 0;
}

} // namespace

void SetHostRequestSender(WindowHandle mainWindow) { gSender = mainWindow; }
WindowHandle HostRequestSender() { return gSender; }

QString NotAvailablePath() { return Startup().ArchiveFolder + QStringLiteral("0"); }

int SendHostRequest(uint32_t kind, int32_t index, const QString &fileName)
{
    const WindowHandle host = Startup().HostWindow;
    // A host that is no longer a window gets nothing sent, and the result is 0.
    if (!IsWindow(host)) return 0;
    THostRequest r;
    r.ProcessId = static_cast<uint32_t>(::getpid());
    r.FileName = fileName;
    r.Index = index;
    const auto answer = SendWindowMessage(host, WM_COPYDATA, gSender, kind, EncodeHostRequest(r),
                                          kHostRequestTimeoutMs);
    if (!answer) return 0;
    // The result has three values: no answer gives 0, a non-zero reply gives 1, a zero reply gives
    // -1.
    return *answer != 0 ? 1 : -1;
}

QString FetchArchiveFile(const TBrowseList &list, int index, bool ask, bool wait)
{
    return FetchArchiveEntry(list.At(index), index, ask, wait);
}

QString FetchArchiveFile(const TBrowseList &list, int index, bool ask, bool wait,
                         const TFetchTiming &timing)
{
    return FetchArchiveEntry(list.At(index), index, ask, wait, timing);
}

QString FetchArchiveEntry(const QString &name, int index, bool ask, bool wait, const TFetchTiming &timing)
{
    // An empty name is how an index outside the list arrives.
    if (name.isEmpty() || index < 0) return NotAvailablePath();
    QString path = Startup().ArchiveFolder + name;

    if (ask) {
        // Both no answer (0) and a refusal (-1) mark the host as gone. The plain folder path is
        // returned without waiting, and the loader then leaves list mode when it sees HostGone.
        if (SendHostRequest(kHostRequestFetch, index, path) < 1) {
            Startup().HostGone = true;
            return path;
        }
    }
    if (wait) {
        // Events are pumped only when a request went out and this is the GUI thread, so the window
        // keeps answering messages while it waits.
        const bool pump = ask && QCoreApplication::instance()
                          && QThread::currentThread() == QCoreApplication::instance()->thread();
        int round = 0;
        while (!CanOpenForReading(path) && !AppClosing) {
            // The defaults, 750 rounds of 40 ms, allow about 30 s. With Rounds 0, as the banner
            // uses, a file that is not readable at the first check gives the not-available path at
            // once, with no sleep.
            if (round == timing.Rounds) {
                path = NotAvailablePath();
                break;
            }
            if (pump) QCoreApplication::processEvents();
            QThread::msleep(static_cast<unsigned long>(timing.SleepMs));
            ++round;
        }
    } else if (!Exists(path)) {
        path = NotAvailablePath();
    }
    return path;
}

} // namespace ostra
