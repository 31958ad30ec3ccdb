#include "core/FileIo.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace oimg {

namespace {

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

} // namespace

MappedFile::~MappedFile()
{
    if (mapping_) ::munmap(mapping_, size_);
}

Status MappedFile::Open(const std::string &path)
{
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return OpenFailure(path);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return Status::Fail(ErrorCode::OpenFailed, "无法读取文件：" + path + "（" + ErrnoText() + "）");
    if (!S_ISREG(st.st_mode)) return Status::Fail(ErrorCode::OpenFailed, "不是普通文件：" + path);
    if (st.st_size == 0) return Status::Fail(ErrorCode::Corrupt, "文件是空的：" + path);
    size_ = static_cast<size_t>(st.st_size);
    void *m = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd.get(), 0);
    if (m != MAP_FAILED) {
        mapping_ = m;
        data_ = static_cast<const uint8_t *>(m);
        return Status::Ok();
    }
    // Some file systems cannot map; read instead.
    std::vector<uint8_t> bytes;
    Status s = ReadWholeFile(path, bytes);
    if (!s) return s;
    copy_ = std::move(bytes);
    data_ = copy_.data();
    size_ = copy_.size();
    return Status::Ok();
}

Status ReadWholeFile(const std::string &path, std::vector<uint8_t> &out)
{
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return OpenFailure(path);
    out.clear();
    uint8_t buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Status::Fail(ErrorCode::OpenFailed, "无法读取文件：" + path + "（" + ErrnoText() + "）");
        }
        if (n == 0) break;
        out.insert(out.end(), buffer, buffer + n);
    }
    return Status::Ok();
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

    std::string temp = folder + "/." + name + ".XXXXXX";
    Fd fd(::mkstemp(temp.data()));
    if (fd.get() < 0) return Status::Fail(ErrorCode::WriteFailed, "无法在目标文件夹中写入：" + folder + "（" + ErrnoText() + "）");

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
