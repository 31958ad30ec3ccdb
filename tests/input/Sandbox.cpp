// Settings, cache and window endpoints of this test program live in one private folder.
#include "../mainwindow/ViewerFixture.h"

#include <QDir>
#include <QTemporaryDir>

namespace ostra::test {

namespace {

QTemporaryDir &Root()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/ostra-input-XXXXXX"));
    return dir;
}

QString MakeSandbox()
{
    const QString root = Root().path();
    for (const char *name : {"config", "cache", "runtime"}) QDir(root).mkpath(QString::fromLatin1(name));
    QFile::setPermissions(root + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_CONFIG_HOME", (root + "/config").toUtf8());
    qputenv("XDG_CACHE_HOME", (root + "/cache").toUtf8());
    qputenv("XDG_RUNTIME_DIR", (root + "/runtime").toUtf8());
    return root;
}

const QString gSandbox = MakeSandbox();

} // namespace

QString SandboxFolder() { return gSandbox; }

} // namespace ostra::test
