// File names between the file system and the program. Linux names are bytes with no encoding;
// the program's paths are QStrings. Valid UTF-8 decodes as usual; each byte of an invalid
// sequence is carried as a lone surrogate U+DC80..U+DCFF, so a name from an old archive in GBK
// survives the trip from the command line or a folder listing back to open().
#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace ostra {

QString NameFromBytes(QByteArrayView bytes);
QByteArray NameToBytes(QStringView name);

// True when `name` holds carried bytes that Qt's own file classes would lose.
bool NameHasRawBytes(QStringView name);

} // namespace ostra
