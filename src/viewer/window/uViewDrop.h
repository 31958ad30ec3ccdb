// Files dropped on the main window.
#pragma once
#include <QList>
#include <QString>
#include <QUrl>

namespace ostra {

// The first local file among the drop whose extension is a picture's; empty when none is.
QString FirstPictureOfDrop(const QList<QUrl> &urls);

} // namespace ostra
