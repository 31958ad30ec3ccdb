// The open and save dialogs at a size that shows their columns whole.
#pragma once

class QFileDialog;

namespace ostra {

// Qt's default (600 x 416) cuts the name, size, type and date columns; this gives the dialog
// room within the screen and lets the name column take what the others leave.
void FitPictureDialog(QFileDialog &dialog);

} // namespace ostra
