// Which folders the shell namespace treats as remote.
#pragma once
#include <QString>
#include <functional>

namespace ostra::shell {

// True when `path` lies on a network file system (NFS, SMB/CIFS, AFS, Ceph, 9p, ...) or on a
// FUSE mount (sshfs and the like). False when it cannot be examined.
bool IsNetworkFileSystem(const QString &path);

// Tests replace the probe to reach the network branch on a local disk; an empty function
// puts the real one back.
void SetNetworkFileSystemProbe(std::function<bool(const QString &)> probe);

} // namespace ostra::shell
