/*
 * Temporary folders and small file helpers for tests; the helpers report failure only through an
 * empty result.
 */
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ostra::test {

TempFolder::TempFolder() : dir_(QDir::tempPath() + "/ostratest-XXXXXX") {}

QString TempFolder::Write(const QString &name, const QByteArray &bytes) const
{
    const QString path = File(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // If the file cannot be opened nothing is written, yet the path is still returned.
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
    return path;
}

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    // A missing or unreadable file gives an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString BinDir() { return QStringLiteral(OSTRA_BIN_DIR); }
QString SourceDir() { return QStringLiteral(OSTRA_SOURCE_DIR); }

} // namespace ostra::test
