// Why a picture could not be shown, in the words the view puts in place of the picture.
#pragma once
#include <QString>

namespace ostra {

inline const QString kLoadFailurePrefix = QStringLiteral("无法打开图片：");

// The reason for file: a missing or unreadable file is named as such; otherwise the codec
// library's own reason (or a plain "not a picture we read" when it gave none).
QString LoadFailureReason(const QString &file, const QString &libraryReason);

// The text the view shows: the prefix and reason, then the file's name on a line of its own.
QString LoadFailureText(const QString &file, const QString &reason);

} // namespace ostra
