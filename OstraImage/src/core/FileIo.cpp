#include "core/FileIo.h"

#include "core/Abort.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <dirent.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

namespace oimg {

namespace {

// In the name of every temporary file a save writes beside its target.
constexpr const char *kTempMarker = ".ostra-tmp.";

std::string ErrnoText() { return std::strerror(errno); }

// Why open() failed: a missing file is told apart from one that cannot be read.
Status OpenFailure(const std::string &path)
{
    if (errno == ENOENT || errno == ENOTDIR) return Status::Fail(ErrorCode::NotFound, "文件不存在：" + path);
    return Status::Fail(ErrorCode::OpenFailed, "无法打开文件：" + path + "（" + ErrnoText() + "）");
}

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { if (fd_ >= 0) ::close(fd_); }
    Fd(const Fd &) = delete;
    Fd &operator=(Fd &&other) noexcept { std::swap(fd_, other.fd_); return *this; }
    int get() const { return fd_; }
    int release() { int f = fd_; fd_ = -1; return f; }
private:
    int fd_;
};

bool WriteAll(int fd, const uint8_t *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Opens a regular file for reading. O_NONBLOCK keeps a FIFO or device named like a picture from
// blocking the open; anything but a regular file is refused before a byte is read.
Status OpenRegularFile(const std::string &path, Fd &fd, struct stat &st)
{
    fd = Fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) return OpenFailure(path);
    if (::fstat(fd.get(), &st) != 0) return Status::Fail(ErrorCode::OpenFailed, "无法读取文件：" + path + "（" + ErrnoText() + "）");
    if (!S_ISREG(st.st_mode)) return Status::Fail(ErrorCode::OpenFailed, "不是普通文件（可能是管道或设备）：" + path);
    return Status::Ok();
}

// Mappings that a SIGBUS may hit when their file is shortened under them. The handler puts a page
// of zeros over the faulting page and marks the mapping, so the reader sees zeros and the loader
// reports the file as changed instead of the process dying.
struct GuardSlot {
    std::atomic<uintptr_t> begin{0};
    std::atomic<uintptr_t> end{0};
    std::atomic<bool> hit{false};
};
constexpr int kGuardSlots = 256;
GuardSlot g_guards[kGuardSlots];
struct sigaction g_previousBus {};
std::once_flag g_busInstalled;

void OnBus(int sig, siginfo_t *info, void *context)
{
    const uintptr_t addr = reinterpret_cast<uintptr_t>(info ? info->si_addr : nullptr);
    for (GuardSlot &slot : g_guards) {
        const uintptr_t b = slot.begin.load(std::memory_order_acquire);
        if (b == 0 || addr < b || addr >= slot.end.load(std::memory_order_acquire)) continue;
        const uintptr_t page = addr & ~(static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE)) - 1);
        void *z = ::mmap(reinterpret_cast<void *>(page), static_cast<size_t>(::sysconf(_SC_PAGESIZE)), PROT_READ,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        if (z == MAP_FAILED) break;
        slot.hit.store(true, std::memory_order_release);
        return;
    }
    // Not ours: behave as before we were installed.
    if (g_previousBus.sa_flags & SA_SIGINFO) {
        if (g_previousBus.sa_sigaction) { g_previousBus.sa_sigaction(sig, info, context); return; }
    } else if (g_previousBus.sa_handler != SIG_DFL && g_previousBus.sa_handler != SIG_IGN) {
        g_previousBus.sa_handler(sig);
        return;
    }
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

void InstallBusGuard()
{
    std::call_once(g_busInstalled, [] {
        struct sigaction sa {};
        sa.sa_sigaction = OnBus;
        sa.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&sa.sa_mask);
        ::sigaction(SIGBUS, &sa, &g_previousBus);
    });
}

int ClaimGuard(const void *data, size_t size)
{
    const uintptr_t b = reinterpret_cast<uintptr_t>(data);
    for (int i = 0; i < kGuardSlots; ++i) {
        uintptr_t expected = 0;
        g_guards[i].hit.store(false, std::memory_order_relaxed);
        g_guards[i].end.store(b + size, std::memory_order_release);
        if (g_guards[i].begin.compare_exchange_strong(expected, b, std::memory_order_acq_rel)) return i;
    }
    return -1;
}

} // namespace

MappedFile::~MappedFile()
{
    if (guard_ >= 0) g_guards[guard_].begin.store(0, std::memory_order_release);
    if (mapping_) ::munmap(mapping_, size_);
}

bool MappedFile::Shrunk() const
{
    if (guard_ < 0) return false;
    return g_guards[guard_].hit.load(std::memory_order_acquire);
}

Status MappedFile::ShrunkError(const std::string &path)
{
    return Status::Fail(ErrorCode::Corrupt, "文件在读取时被改动（变短了）：" + path);
}

Status MappedFile::Open(const std::string &path)
{
    Fd fd(-1);
    struct stat st {};
    Status opened = OpenRegularFile(path, fd, st);
    if (!opened) return opened;
    if (st.st_size == 0) return Status::Fail(ErrorCode::Corrupt, "文件是空的：" + path);
    size_ = static_cast<size_t>(st.st_size);
    InstallBusGuard();
    void *m = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd.get(), 0);
    if (m != MAP_FAILED) {
        const int guard = ClaimGuard(m, size_);
        if (guard >= 0) {
            mapping_ = m;
            guard_ = guard;
            data_ = static_cast<const uint8_t *>(m);
            return Status::Ok();
        }
        ::munmap(m, size_); // every guard taken: read instead
    }
    // Some file systems cannot map; read instead.
    std::vector<uint8_t> bytes;
    Status s = ReadOpenFile(fd.get(), path, bytes);
    if (!s) return s;
    copy_ = std::move(bytes);
    data_ = copy_.data();
    size_ = copy_.size();
    return Status::Ok();
}

Status ReadWholeFile(const std::string &path, std::vector<uint8_t> &out)
{
    Fd fd(-1);
    struct stat st {};
    Status opened = OpenRegularFile(path, fd, st);
    if (!opened) return opened;
    return ReadOpenFile(fd.get(), path, out);
}

Status ReadOpenFile(int fd, const std::string &path, std::vector<uint8_t> &out)
{
    out.clear();
    uint8_t buffer[65536];
    for (;;) {
        if (AbortRequested()) return Status::Fail(ErrorCode::Aborted, "已取消");
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Status::Fail(ErrorCode::OpenFailed, "无法读取文件：" + path + "（" + ErrnoText() + "）");
        }
        if (n == 0) break;
        out.insert(out.end(), buffer, buffer + n);
    }
    return Status::Ok();
}

void RemoveStaleTemporaries(const std::string &folder)
{
    DIR *dir = ::opendir(folder.c_str());
    if (!dir) return;
    const time_t now = ::time(nullptr);
    while (const dirent *e = ::readdir(dir)) {
        const std::string entry = e->d_name;
        if (entry.size() < 2 || entry[0] != '.' || entry.find(kTempMarker) == std::string::npos) continue;
        const int fd = ::openat(::dirfd(dir), entry.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        // Ours (same owner), quiet for a minute, and no writer holds its lock.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && now - st.st_mtime > 60 &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(::dirfd(dir), entry.c_str(), 0);
        ::close(fd);
    }
    ::closedir(dir);
}

Status ReplaceFileAtomically(const std::string &target, const uint8_t *data, size_t size, const ReplaceOptions &options)
{
    // Through a symbolic link, the file it points to is the one replaced (the link stays).
    std::string path = target;
    struct stat link {};
    if (::lstat(target.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        char *real = ::realpath(target.c_str(), nullptr);
        if (real) {
            path = real;
            std::free(real);
        }
    }
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty()) return Status::Fail(ErrorCode::BadArgument, "目标文件名为空");

    struct stat old {};
    const bool existed = ::stat(path.c_str(), &old) == 0;
    if (existed && !S_ISREG(old.st_mode)) return Status::Fail(ErrorCode::WriteFailed, "目标不是普通文件：" + path);

    RemoveStaleTemporaries(folder);
    std::string temp = folder + "/." + name + kTempMarker + "XXXXXX";
    Fd fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (fd.get() < 0) return Status::Fail(ErrorCode::WriteFailed, "无法在目标文件夹中写入：" + folder + "（" + ErrnoText() + "）");
    // Held until the file is renamed or removed: a writer killed meanwhile drops it, and the next
    // save in this folder knows the leftover is nobody's.
    ::flock(fd.get(), LOCK_EX | LOCK_NB);

    auto fail = [&](const std::string &why) {
        const std::string reason = why + "（" + ErrnoText() + "）";
        ::unlink(temp.c_str());
        return Status::Fail(ErrorCode::WriteFailed, reason);
    };
    if (!WriteAll(fd.get(), data, size)) return fail("写入文件失败：" + path);
    // mkstemp creates 0600; a new file gets the usual bits, a replaced one keeps its own.
    mode_t mode = 0666;
    if (existed) {
        mode = old.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode &= ~mask;
    }
    if (::fchmod(fd.get(), mode) != 0) return fail("无法设置文件权限：" + path);
    if (::fsync(fd.get()) != 0) return fail("写入文件失败：" + path);
    if (options.keepTimes && existed) {
        const struct timespec times[2] = {old.st_atim, old.st_mtim};
        if (::futimens(fd.get(), times) != 0) return fail("无法保留文件时间：" + path);
    }
    if (::close(fd.release()) != 0) return fail("写入文件失败：" + path);
    if (::rename(temp.c_str(), path.c_str()) != 0) return fail("无法替换文件：" + path);
    return Status::Ok();
}

} // namespace oimg
