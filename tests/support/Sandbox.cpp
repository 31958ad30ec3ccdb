/*
 * Creates one temporary folder for the test program, named after area, with config, cache, runtime
 * and, when asked, data subfolders, and points the matching XDG variables at them. The folder is
 * held by a function-local static, so it lasts until static destruction; a second call replaces
 * it, which removes the earlier folder.
 */
#include "Sandbox.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

namespace ostra::test {

QString MakeSandbox(const char *area, bool withDataHome)
{
    // Removed with the test program's static objects.
    static std::unique_ptr<QTemporaryDir> dir;
    dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/ostra-") + QString::fromLatin1(area) +
                                          QStringLiteral("-XXXXXX"));
    const QString root = dir->path();
    QStringList names{QStringLiteral("config"), QStringLiteral("cache"), QStringLiteral("runtime")};
    if (withDataHome) names << QStringLiteral("data");
    for (const QString &name : names) QDir(root).mkpath(name);
    // Only the owner gets access to the runtime folder, so code that expects a private runtime
    // folder accepts it.
    QFile::setPermissions(root + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_CONFIG_HOME", (root + "/config").toUtf8());
    qputenv("XDG_CACHE_HOME", (root + "/cache").toUtf8());
    qputenv("XDG_RUNTIME_DIR", (root + "/runtime").toUtf8());
    if (withDataHome) {
        qputenv("XDG_DATA_HOME", (root + "/data").toUtf8());
        qunsetenv("XDG_CURRENT_DESKTOP");
    }
    return root;
}

} // namespace ostra::test
