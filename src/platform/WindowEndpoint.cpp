/*
 * Windows talk to each other through Unix stream sockets kept in a per-user folder. A registered
 * TWindowEndpoint binds a socket named "w" plus a random handle, and lists itself under "class-"
 * plus the encoded class name with its registration time, so FindWindowByClass can pick the newest
 * live window and remove entries whose socket is dead. SendWindowMessage connects, checks that the
 * peer is the same user, writes a request of six little-endian 32-bit header words plus data, and
 * waits for a two-word answer, serving the calling thread's own endpoints while it waits. On the
 * receiving side, socket notifiers and a timer call ServePending, which accepts, reads, drops
 * stalled requests and then answers complete ones through the handler one at a time.
 */
#include "platform/WindowEndpoint.h"

#include <QSocketNotifier>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <random>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace ostra {

namespace {

// Wire values are little-endian whatever the host's byte order.
void PutU32(char *p, uint32_t v) { qToLittleEndian<uint32_t>(v, p); }
uint32_t GetU32(const char *p) { return qFromLittleEndian<uint32_t>(p); }

// A steady clock, so deadlines do not jump when the wall clock is changed.
int64_t NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Folder usable for sockets: a real directory (not a link), ours, closed to others.
bool SecureFolder(const QByteArray &path)
{
    // An existing path is accepted here and checked below.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st {};
    // lstat does not follow links, so a link planted at the path fails the directory check.
    if (::lstat(path.constData(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
    // Group or other permission bits are removed rather than refused.
    if ((st.st_mode & 077) != 0 && ::chmod(path.constData(), 0700) != 0) return false;
    return true;
}

// The file that names the endpoint folder when there is no runtime folder:
// "$XDG_CACHE_HOME/ostra/endpoint-folder" (default "$HOME/.cache"); empty when there is no home.
QByteArray EndpointFolderRecord()
{
    // Relative values of the variables are ignored, falling back to HOME and then to the password
    // database.
    QByteArray cache = qgetenv("XDG_CACHE_HOME");
    if (cache.isEmpty() || !cache.startsWith('/')) {
        QByteArray home = qgetenv("HOME");
        if (home.isEmpty() || !home.startsWith('/')) {
            const passwd *pw = ::getpwuid(::geteuid());
            if (!pw || !pw->pw_dir || pw->pw_dir[0] != '/') return {};
            home = pw->pw_dir;
        }
        cache = home + "/.cache";
    }
    ::mkdir(cache.constData(), 0700);
    const QByteArray dir = cache + "/ostra";
    if (!SecureFolder(dir)) return {};
    return dir + "/endpoint-folder";
}

// The folder named in the record, when the record is a file of ours holding a folder of the
// shape we create.
QByteArray ReadRecordedFolder(const QByteArray &record)
{
    // O_NOFOLLOW refuses a link, and O_NONBLOCK keeps a FIFO placed at the path from blocking the
    // open.
    const int fd = ::open(record.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return {};
    struct stat st {};
    char buf[256] = {};
    ssize_t n = -1;
    // Only a regular file owned by this user is read, at most 255 bytes.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0) return {};
    const QByteArray folder = QByteArray(buf, static_cast<int>(n)).trimmed();
    const QByteArray prefix = "/tmp/ostra-" + QByteArray::number(::geteuid()) + "-";
    // Example for uid 1000: "/tmp/ostra-1000-Ab3xYz" is accepted, while "/tmp/ostra-1000-x/y" or
    // any path holding ".." is rejected.
    if (!folder.startsWith(prefix) || folder.indexOf('/', prefix.size()) >= 0 || folder.contains("..")) return {};
    return folder;
}

bool WriteRecordedFolder(const QByteArray &record, const QByteArray &folder)
{
    // A temporary name per process keeps concurrent writers from sharing one file; the rename
    // replaces the record in one step.
    const QByteArray temp = record + "." + QByteArray::number(::getpid()) + ".tmp";
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    const QByteArray text = folder + "\n";
    const bool written = ::write(fd, text.constData(), static_cast<size_t>(text.size())) == text.size();
    const bool closed = ::close(fd) == 0;
    if (written && closed && ::rename(temp.constData(), record.constData()) == 0) return true;
    ::unlink(temp.constData());
    return false;
}

bool FillAddress(const QString &path, sockaddr_un &addr)
{
    const QByteArray p = path.toUtf8();
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    // sun_path needs room for the terminating zero, which the memset already wrote.
    if (p.isEmpty() || p.size() >= static_cast<int>(sizeof addr.sun_path)) return false;
    std::memcpy(addr.sun_path, p.constData(), static_cast<size_t>(p.size()));
    return true;
}

bool PeerIsSameUser(int fd)
{
    struct ucred cred {};
    socklen_t len = sizeof cred;
    // SO_PEERCRED gives the credentials of the process at the other end of the socket.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    return cred.uid == ::geteuid();
}

// Class names become folder names: keep the safe ASCII characters, escape the rest as %XX.
QString EncodeClassName(const QString &className)
{
    QString out;
    // Each UTF-8 byte is escaped on its own; example: "My App" becomes "My%20App" and an "é"
    // becomes "%C3%A9".
    for (unsigned char c : className.toUtf8()) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.'
            || c == '_' || c == '-')
            out += QChar(c);
        else
            out += QString::asprintf("%%%02X", c);
    }
    return out;
}

QString SocketPathFor(const QString &folder, WindowHandle h)
{
    // The folder already ends in "/", so handle 42 becomes the file "w42" inside it.
    return folder + QStringLiteral("w") + QString::number(h);
}

QString ClassFolderFor(const QString &folder, const QString &className)
{
    return folder + QStringLiteral("class-") + EncodeClassName(className) + QStringLiteral("/");
}

enum class Probe { Alive, Dead, Unknown };

// Connects and closes at once. Dead means nobody listens there any more (a stale socket file).
Probe ProbeSocket(const QString &path)
{
    // A path that does not fit in an address can never be bound, so it counts as dead.
    sockaddr_un addr;
    if (!FillAddress(path, addr)) return Probe::Dead;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return Probe::Unknown;
    // The connection is closed without a byte, which the listener's ReadPending treats as a probe
    // and drops.
    const int rc = ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    const int err = errno;
    ::close(fd);
    if (rc == 0) return Probe::Alive;
    if (err == ECONNREFUSED || err == ENOENT || err == ENOTSOCK) return Probe::Dead;
    return Probe::Unknown; // e.g. EAGAIN: a full backlog still means a live window
}

bool WriteAll(int fd, const char *p, size_t n, int64_t deadline)
{
    while (n > 0) {
        // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE, and MSG_DONTWAIT
        // keeps every wait under the deadline below.
        const ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (w > 0) {
            p += w;
            n -= static_cast<size_t>(w);
            continue;
        }
        if (w < 0 && errno == EINTR) continue;
        if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const int64_t left = deadline - NowMs();
            if (left <= 0) return false;
            // Waits for room in the send buffer up to the time left; the poll result is not
            // checked because the next send decides.
            pollfd pfd{fd, POLLOUT, 0};
            ::poll(&pfd, 1, static_cast<int>(left));
            continue;
        }
        return false;
    }
    return true;
}

// Endpoints owned by the current thread, served while that thread waits for an answer.
thread_local std::vector<TWindowEndpoint *> tThreadEndpoints;

// One generator per thread; handles run from 1 to 0x7FFFFFFF, so 0, which stands for no window, is
// never drawn.
uint32_t RandomHandle()
{
    static thread_local std::mt19937 rng{std::random_device{}()};
    std::uniform_int_distribution<uint32_t> dist(1, 0x7FFFFFFF);
    return dist(rng);
}

} // namespace

// ---- wire format ----

QByteArray EncodeEndpointRequest(const EndpointMessage &m)
{
    // Six words at offsets 0 to 20: magic, version, message, wparam, data kind and data length,
    // then the data bytes.
    QByteArray out(kEndpointHeaderSize, '\0');
    PutU32(out.data() + 0, kEndpointRequestMagic);
    PutU32(out.data() + 4, kEndpointVersion);
    PutU32(out.data() + 8, m.Msg);
    PutU32(out.data() + 12, m.WParam);
    PutU32(out.data() + 16, m.DataKind);
    PutU32(out.data() + 20, static_cast<uint32_t>(m.Data.size()));
    out += m.Data;
    return out;
}

// Yields the data length from the header alone; a wrong magic or version or a length above
// kEndpointMaxData fails before any data is read or allocated.
std::optional<uint32_t> DecodeEndpointHeader(const QByteArray &header, EndpointMessage &out)
{
    if (header.size() < kEndpointHeaderSize) return std::nullopt;
    const char *p = header.constData();
    if (GetU32(p) != kEndpointRequestMagic || GetU32(p + 4) != kEndpointVersion)
        return std::nullopt;
    const uint32_t length = GetU32(p + 20);
    if (length > kEndpointMaxData) return std::nullopt;
    out.Msg = GetU32(p + 8);
    out.WParam = GetU32(p + 12);
    out.DataKind = GetU32(p + 16);
    out.Data.clear();
    return length;
}

std::optional<EndpointMessage> DecodeEndpointRequest(const QByteArray &bytes)
{
    EndpointMessage m;
    const auto length = DecodeEndpointHeader(bytes, m);
    // The total must match the header exactly: missing or extra bytes both fail.
    if (!length || bytes.size() - kEndpointHeaderSize != static_cast<qsizetype>(*length))
        return std::nullopt;
    m.Data = bytes.mid(kEndpointHeaderSize);
    return m;
}

QByteArray EncodeEndpointAnswer(int32_t result)
{
    QByteArray out(kEndpointAnswerSize, '\0');
    PutU32(out.data(), kEndpointAnswerMagic);
    // The signed result travels as raw bits: -1 is sent as 0xFFFFFFFF and decoded back to -1.
    PutU32(out.data() + 4, static_cast<uint32_t>(result));
    return out;
}

std::optional<int32_t> DecodeEndpointAnswer(const QByteArray &bytes)
{
    if (bytes.size() != kEndpointAnswerSize || GetU32(bytes.constData()) != kEndpointAnswerMagic)
        return std::nullopt;
    return static_cast<int32_t>(GetU32(bytes.constData() + 4));
}

// ---- folder ----

QString EndpointFolder()
{
    // A runtime folder is used only when it is absolute, a directory and owned by this user.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && runtime.startsWith('/')) {
        QByteArray base = runtime;
        if (!base.endsWith('/')) base += '/';
        struct stat st {};
        if (::stat(base.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()) {
            const QByteArray folder = base + "ostra-endpoints";
            if (SecureFolder(folder)) return QString::fromUtf8(folder) + QStringLiteral("/");
        }
    }
    // No runtime folder: a folder in /tmp whose name nobody can guess and so create first, named
    // in a file of our own so that every process of the user finds the same one.
    const QByteArray record = EndpointFolderRecord();
    if (record.isEmpty()) return {};
    QByteArray folder = ReadRecordedFolder(record);
    if (!folder.isEmpty() && SecureFolder(folder)) return QString::fromUtf8(folder) + QStringLiteral("/");
    // mkdtemp replaces the six X's with a random suffix and creates the folder with mode 0700.
    QByteArray pattern = "/tmp/ostra-" + QByteArray::number(::geteuid()) + "-XXXXXX";
    if (!::mkdtemp(pattern.data())) return {};
    // Without a record no other process could find the folder, so it is removed again.
    if (!WriteRecordedFolder(record, pattern)) {
        ::rmdir(pattern.constData());
        return {};
    }
    // Another process may have recorded its own folder at the same moment: the record decides.
    folder = ReadRecordedFolder(record);
    // When two processes race, the last rename wins and the loser removes its own folder; rmdir
    // only removes an empty folder.
    if (folder != pattern) ::rmdir(pattern.constData());
    if (!folder.isEmpty() && SecureFolder(folder)) return QString::fromUtf8(folder) + QStringLiteral("/");
    return {};
}

// ---- addressing ----

WindowHandle FindWindowByClass(const QString &className)
{
    // The endpoint folder is resolved on every call, so a folder replaced under the runtime or
    // record path is found again.
    const QString folder = EndpointFolder();
    if (folder.isEmpty() || className.isEmpty()) return 0;
    const QString classFolder = ClassFolderFor(folder, className);
    const QByteArray cf = classFolder.toUtf8();
    DIR *dir = ::opendir(cf.constData());
    if (!dir) return 0;
    WindowHandle best = 0;
    long long bestStamp = -1;
    while (dirent *e = ::readdir(dir)) {
        bool ok = false;
        // Names that are not a positive number, such as ".", ".." or "123.tmp" from a registration
        // in progress, are skipped.
        const WindowHandle h = QString::fromUtf8(e->d_name).toUInt(&ok);
        if (!ok || h == 0) continue;
        const QByteArray entry = cf + e->d_name;
        const Probe p = ProbeSocket(SocketPathFor(folder, h));
        if (p == Probe::Dead) {
            // A window that ended without unregistering (crash, kill -9).
            ::unlink(entry.constData());
            ::unlink(SocketPathFor(folder, h).toUtf8().constData());
            continue;
        }
        // An Unknown probe is neither chosen nor removed.
        if (p != Probe::Alive) continue;
        long long stamp = 0;
        const int fd = ::open(entry.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd >= 0) {
            char buf[32] = {};
            const ssize_t n = ::read(fd, buf, sizeof buf - 1);
            ::close(fd);
            // An unreadable or empty stamp counts as 0, which still beats the starting -1.
            if (n > 0) stamp = QByteArray(buf, static_cast<int>(n)).trimmed().toLongLong();
        }
        // Strictly greater, so on equal stamps the entry read first stays chosen.
        if (stamp > bestStamp) {
            bestStamp = stamp;
            best = h;
        }
    }
    ::closedir(dir);
    return best;
}

bool IsWindow(WindowHandle handle)
{
    if (handle == 0) return false;
    const QString folder = EndpointFolder();
    if (folder.isEmpty()) return false;
    // Only a definite Dead answer denies the window; Unknown still counts as one.
    return ProbeSocket(SocketPathFor(folder, handle)) != Probe::Dead;
}

std::optional<int32_t> SendWindowMessage(WindowHandle target, uint32_t msg, uint32_t wparam,
                                         uint32_t dataKind, const QByteArray &data,
                                         int timeoutMs)
{
    // Data above kEndpointMaxData would be refused by the receiver's header check, so it is not
    // sent at all.
    if (target == 0 || data.size() > static_cast<qsizetype>(kEndpointMaxData)) return std::nullopt;
    const QString folder = EndpointFolder();
    sockaddr_un addr;
    if (folder.isEmpty() || !FillAddress(SocketPathFor(folder, target), addr)) return std::nullopt;

    // Non-blocking, so connecting, sending and waiting all honour the timeout.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return std::nullopt;
    // Closes the socket on every return path below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    // The deadline is fixed before connecting, so time spent connecting is taken from the time
    // left for writing and for the answer; a negative timeout counts as 0.
    const int64_t deadline = NowMs() + std::max(0, timeoutMs);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        // EAGAIN is what a Unix socket gives when the listener's backlog is full; EINPROGRESS is
        // an ordinary pending connect.
        if (errno != EAGAIN && errno != EINPROGRESS) return std::nullopt;
        pollfd pfd{fd, POLLOUT, 0};
        if (::poll(&pfd, 1, std::max(0, timeoutMs)) <= 0) return std::nullopt;
        int err = 0;
        socklen_t len = sizeof err;
        // SO_ERROR carries the outcome of the pending connect once poll reports the socket
        // writable.
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) return std::nullopt;
    }
    // A socket in the folder held by another user gets no request.
    if (!PeerIsSameUser(fd)) return std::nullopt;

    EndpointMessage m{msg, wparam, dataKind, data};
    const QByteArray request = EncodeEndpointRequest(m);
    if (!WriteAll(fd, request.constData(), static_cast<size_t>(request.size()), deadline))
        return std::nullopt;

    // Wait for the answer; meanwhile serve this thread's own endpoints.
    char answer[kEndpointAnswerSize];
    // The answer may arrive in pieces; bytes are collected until the whole answer is in.
    size_t got = 0;
    while (got < sizeof answer) {
        const int64_t left = deadline - NowMs();
        if (left <= 0) return std::nullopt;
        // Also wake for requests to this thread's own endpoints and answer them in between.
        std::vector<pollfd> fds{{fd, POLLIN, 0}};
        for (TWindowEndpoint *e : tThreadEndpoints) {
            // An endpoint already inside its handler is left out of the wait set; its requests are
            // answered after that handler returns.
            if (e->Serving()) continue;
            fds.push_back({e->ListenFd(), POLLIN, 0});
            for (int pendingFd : e->PendingFds()) fds.push_back({pendingFd, POLLIN, 0});
        }
        const int rc = ::poll(fds.data(), fds.size(), static_cast<int>(left));
        if (rc < 0 && errno != EINTR) return std::nullopt;
        // Interrupted or timed-out polls loop back to the deadline check, which ends the wait.
        if (rc <= 0) continue;
        if (fds[0].revents != 0) {
            const ssize_t r = ::recv(fd, answer + got, sizeof answer - got, MSG_DONTWAIT);
            // The peer closed before the whole answer arrived.
            if (r == 0) return std::nullopt;
            if (r > 0) got += static_cast<size_t>(r);
            else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return std::nullopt;
        }
        bool woken = false;
        // Only readiness on the endpoints' descriptors, past the first entry, leads to serving
        // them.
        for (size_t i = 1; i < fds.size(); ++i) woken = woken || fds[i].revents != 0;
        // Serve through the list again: a handler may have removed an endpoint meanwhile.
        if (woken)
            for (TWindowEndpoint *e : std::vector<TWindowEndpoint *>(tThreadEndpoints))
                if (std::find(tThreadEndpoints.begin(), tThreadEndpoints.end(), e) != tThreadEndpoints.end())
                    e->ServePending();
    }
    // An answer with the wrong magic yields nullopt like a timeout.
    return DecodeEndpointAnswer(QByteArray(answer, sizeof answer));
}

// ---- receiving ----

TWindowEndpoint::TWindowEndpoint(QObject *parent) : QObject(parent) {}

// Destroying the endpoint removes its socket and class entry from the folder.
TWindowEndpoint::~TWindowEndpoint() { Unregister(); }

bool TWindowEndpoint::Register(const QString &className, Handler handler)
{
    // Registering again first drops the previous registration, handle and files.
    Unregister();
    const QString folder = EndpointFolder();
    if (folder.isEmpty()) return false;

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    WindowHandle handle = 0;
    QString path;
    // Up to 64 random handles are tried until one binds.
    for (int attempt = 0; attempt < 64 && handle == 0; ++attempt) {
        const WindowHandle h = RandomHandle();
        path = SocketPathFor(folder, h);
        sockaddr_un addr;
        // A socket path too long for an address fails the same way for every handle, so trying
        // stops.
        if (!FillAddress(path, addr)) break;
        if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0) {
            handle = h;
            break;
        }
        // Only a name already in use is worth another try; any other bind error ends the attempts.
        if (errno != EADDRINUSE) break;
        // Taken: reuse the name only when the old owner is gone.
        if (ProbeSocket(path) == Probe::Dead) {
            ::unlink(path.toUtf8().constData());
            // The stale socket file of a dead owner is removed and the bind retried once under the
            // same handle.
            if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0) handle = h;
        }
    }
    // A backlog of 16 connections may wait before being accepted.
    if (handle == 0 || ::listen(fd, 16) != 0) {
        if (handle != 0) ::unlink(path.toUtf8().constData());
        ::close(fd);
        return false;
    }

    // List the endpoint under its class: the entry's text is the registration time, so a search
    // finds the newest live window of the class.
    const QString classFolder = ClassFolderFor(folder, className);
    const QByteArray cf = classFolder.toUtf8();
    if (::mkdir(cf.constData(), 0700) != 0 && errno != EEXIST) {
        ::unlink(path.toUtf8().constData());
        ::close(fd);
        return false;
    }
    // The stamp is written to a temporary file and renamed, so a search never reads a half-written
    // stamp.
    const QByteArray entry = cf + QByteArray::number(handle);
    const QByteArray temp = entry + ".tmp";
    // Nanoseconds of the system clock, so stamps compare across processes.
    const QByteArray stamp = QByteArray::number(static_cast<long long>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::chrono::system_clock::now().time_since_epoch()).count()));
    const int ifd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    bool listed = false;
    if (ifd >= 0) {
        listed = ::write(ifd, stamp.constData(), static_cast<size_t>(stamp.size())) == stamp.size();
        ::close(ifd);
        listed = listed && ::rename(temp.constData(), entry.constData()) == 0;
        if (!listed) ::unlink(temp.constData());
    }
    if (!listed) {
        ::unlink(path.toUtf8().constData());
        ::close(fd);
        return false;
    }

    // State is stored only after every step succeeded; each failure above undid its own files.
    listenFd_ = fd;
    handle_ = handle;
    socketPath_ = path;
    indexPath_ = QString::fromUtf8(entry);
    handler_ = std::move(handler);
    // Incoming connections wake ServePending through the event loop.
    notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { ServePending(); });
    // Every 250 ms while requests are pending, so stalled ones are dropped even when no further
    // bytes arrive.
    expiry_ = new QTimer(this);
    expiry_->setInterval(250);
    connect(expiry_, &QTimer::timeout, this, [this] { ServePending(); });
    // Lets SendWindowMessage on this thread serve this endpoint while it waits for an answer.
    tThreadEndpoints.push_back(this);
    return true;
}

void TWindowEndpoint::Unregister()
{
    // Calling it when not registered does nothing, so the destructor and Register may always call
    // it.
    if (listenFd_ < 0) return;
    tThreadEndpoints.erase(std::remove(tThreadEndpoints.begin(), tThreadEndpoints.end(), this),
                           tThreadEndpoints.end());
    // The listening notifier is deleted at once, while the timer is deleted later as noted below.
    delete notifier_;
    notifier_ = nullptr;
    expiry_->stop();
    expiry_->deleteLater(); // the handler that unregisters may run inside its signal
    expiry_ = nullptr;
    while (!pending_.empty()) Drop(pending_.size() - 1);
    ::unlink(indexPath_.toUtf8().constData());
    ::unlink(socketPath_.toUtf8().constData());
    ::close(listenFd_);
    // Handle 0 and a closed descriptor mark the endpoint unregistered for ServePending and
    // AnswerComplete.
    listenFd_ = -1;
    handle_ = 0;
    handler_ = nullptr;
}

// One accepted connection whose request is still arriving.
struct TWindowEndpoint::TPendingRequest {
    int Fd = -1;
    QByteArray Bytes;
    int64_t Deadline = 0;
    // Empty until the whole header is in; then the number of data bytes still expected.
    std::optional<uint32_t> Length; // data length, once the header is in
    QSocketNotifier *Notifier = nullptr;
    // Set once every byte is in; the request then waits only for AnswerComplete and no longer
    // expires.
    bool Complete = false;
};

// The pending connections' descriptors, so SendWindowMessage can also wake for requests still
// being read.
std::vector<int> TWindowEndpoint::PendingFds() const
{
    std::vector<int> fds;
    for (const auto &p : pending_) fds.push_back(p->Fd);
    return fds;
}

// Accepting, reading and expiring go on even inside a handler; only answering waits until serving_
// is cleared.
int TWindowEndpoint::ServePending()
{
    if (listenFd_ < 0) return 0;
    AcceptWaiting();
    ReadPending();
    DropExpired();
    return serving_ ? 0 : AnswerComplete();
}

void TWindowEndpoint::AcceptWaiting()
{
    for (;;) {
        // Accepts until the backlog is empty; new sockets are non-blocking so reads never stall
        // the thread.
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // Another user, or more stalled peers than we hold: closed without an answer.
        if (!PeerIsSameUser(fd) || static_cast<int>(pending_.size()) >= kMaxPendingConnections) {
            ::close(fd);
            continue;
        }
        auto p = std::make_unique<TPendingRequest>();
        p->Fd = fd;
        // Each connection has kRequestDeadlineMs from its acceptance to deliver a whole request.
        p->Deadline = NowMs() + kRequestDeadlineMs;
        p->Notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(p->Notifier, &QSocketNotifier::activated, this, [this] { ServePending(); });
        pending_.push_back(std::move(p));
    }
    // The expiry timer runs only while requests are pending.
    if (!pending_.empty() && expiry_ && !expiry_->isActive()) expiry_->start();
}

void TWindowEndpoint::ReadPending()
{
    // The index moves on only when the request stays, since Drop erases it from the vector.
    for (size_t i = 0; i < pending_.size();) {
        TPendingRequest &p = *pending_[i];
        bool drop = false;
        while (!p.Complete) {
            // First the header alone, then header plus data. Example: a header giving length 10
            // sets the goal to the header size plus 10.
            const qsizetype want = p.Length ? kEndpointHeaderSize + static_cast<qsizetype>(*p.Length) : kEndpointHeaderSize;
            const qsizetype have = p.Bytes.size();
            p.Bytes.resize(want);
            const ssize_t r = ::recv(p.Fd, p.Bytes.data() + have, static_cast<size_t>(want - have), MSG_DONTWAIT);
            // The buffer is grown to the goal for recv and cut back to the bytes actually
            // received; a failed recv counts as none.
            p.Bytes.resize(have + std::max<ssize_t>(r, 0));
            if (r < 0 && errno == EINTR) continue;
            if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            // A probe (IsWindow, FindWindow) closes without a byte; others close early or fail.
            if (r <= 0) { drop = true; break; }
            // A short read goes round again until recv reports that nothing more is waiting.
            if (p.Bytes.size() < want) continue;
            if (!p.Length) {
                EndpointMessage header;
                p.Length = DecodeEndpointHeader(p.Bytes, header);
                if (!p.Length) { drop = true; break; } // not one of ours
                // A request without data is complete as soon as its header is in.
                if (*p.Length > 0) continue;
            }
            p.Complete = true;
            // No more bytes are read from a complete request; its socket only waits for the
            // answer.
            p.Notifier->setEnabled(false);
        }
        if (drop) Drop(i);
        else ++i;
    }
}

void TWindowEndpoint::DropExpired()
{
    const int64_t now = NowMs();
    for (size_t i = 0; i < pending_.size();) {
        // Only incomplete requests expire; a complete one waits for its answer however long that
        // takes.
        if (!pending_[i]->Complete && pending_[i]->Deadline <= now) Drop(i);
        else ++i;
    }
    if (pending_.empty() && expiry_) expiry_->stop();
}

void TWindowEndpoint::Drop(size_t index)
{
    // The request is taken out of the vector before its notifier is touched or its socket closed.
    std::unique_ptr<TPendingRequest> p = std::move(pending_[index]);
    pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(index));
    // Later: this may run inside that notifier's own signal.
    p->Notifier->setEnabled(false);
    p->Notifier->deleteLater();
    ::close(p->Fd);
}

int TWindowEndpoint::AnswerComplete()
{
    int served = 0;
    // One at a time; the handler may run a nested loop (serving_ keeps it from re-entering) or
    // unregister this endpoint.
    while (listenFd_ >= 0 && !serving_) {
        // The first complete request in order of acceptance is answered first.
        const auto it = std::find_if(pending_.begin(), pending_.end(), [](const auto &p) { return p->Complete; });
        if (it == pending_.end()) break;
        // Removed from the pending list before answering, so a nested ServePending or an
        // Unregister inside the handler never sees or closes this socket.
        std::unique_ptr<TPendingRequest> p = std::move(*it);
        pending_.erase(it);
        p->Notifier->deleteLater();
        const auto m = DecodeEndpointRequest(p->Bytes);
        // A request that does not decode is closed without an answer.
        if (m) Answer(p->Fd, *m);
        ::close(p->Fd);
        ++served;
    }
    return served;
}

void TWindowEndpoint::Answer(int fd, const EndpointMessage &m)
{
    // Without a handler every request is answered with 0.
    int32_t result = 0;
    if (handler_) {
        // A handler may run a nested event loop (a message box); requests that complete
        // meanwhile wait for it to return.
        serving_ = true;
        // New connections are not accepted from the notifier while the handler runs.
        if (notifier_) notifier_->setEnabled(false);
        Handler h = handler_; // the handler may unregister this endpoint
        result = h(m);
        serving_ = false;
        // The notifier is null here when the handler unregistered the endpoint.
        if (notifier_) notifier_->setEnabled(true);
    }
    // Eight bytes into an empty socket buffer: one try, never a wait on the peer.
    const QByteArray answer = EncodeEndpointAnswer(result);
    // The write's result is not checked; a requester that gets no answer times out on its own.
    WriteAll(fd, answer.constData(), static_cast<size_t>(answer.size()), NowMs());
}

} // namespace ostra
