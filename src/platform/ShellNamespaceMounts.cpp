#include "platform/ShellNamespaceMounts.h"
#include "platform/FileName.h"

#include <QFile>
#include <mutex>
#include <sys/vfs.h>

namespace ostra::shell {

namespace {

// Magic numbers of statfs(2) for remote and user-space file systems.
constexpr unsigned long kRemoteMagics[] = {
    0x6969,     // NFS
    0x517B,     // SMB
    0xFF534D42, // CIFS
    0xFE534D42, // SMB2
    0x65735546, // FUSE (sshfs, rclone, ntfs-3g, ...)
    0x5346414F, // AFS (OpenAFS)
    0x6B414653, // kAFS
    0x00C36400, // Ceph
    0x01021997, // 9p
    0x73757245, // Coda
    0x564C,     // NCP
    0x47504653, // GPFS
    0x0BD00BD0, // Lustre
};

std::mutex probeMutex;
std::function<bool(const QString &)> probeOverride;

bool StatfsProbe(const QString &path)
{
    struct statfs fs;
    if (statfs(NameToBytes(path).constData(), &fs) != 0) return false;
    const auto magic = static_cast<unsigned long>(static_cast<unsigned int>(fs.f_type));
    for (unsigned long m : kRemoteMagics)
        if (magic == m) return true;
    return false;
}

} // namespace

bool IsNetworkFileSystem(const QString &path)
{
    {
        std::lock_guard lock(probeMutex);
        if (probeOverride) return probeOverride(path);
    }
    return StatfsProbe(path);
}

void SetNetworkFileSystemProbe(std::function<bool(const QString &)> probe)
{
    std::lock_guard lock(probeMutex);
    probeOverride = std::move(probe);
}

} // namespace ostra::shell
