// Temporary folders and small files for tests.
#pragma once
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace ostra::test {

// A fresh folder removed when the object goes; Path() has no trailing "/".
class TempFolder {
public:
    TempFolder();
    QString Path() const { return dir_.path(); }
    QString File(const QString &name) const { return dir_.filePath(name); }
    // Writes bytes to name (relative), creating subfolders; returns the full path.
    QString Write(const QString &name, const QByteArray &bytes) const;

private:
    QTemporaryDir dir_;
};

QByteArray ReadAll(const QString &path);
QString BinDir();    // build/bin: ostraview and OstraImage.so
QString SourceDir(); // the repository

} // namespace ostra::test
