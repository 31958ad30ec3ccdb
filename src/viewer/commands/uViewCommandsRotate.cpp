// Rotate and flip: the picture on show turns at once; outside list mode a JPEG file turns with
// it losslessly, any other change marks the picture as modified so that it can be saved.
#include "viewer/commands/uViewCommands.h"
#include "OstraFormats.h"

#include "banner/uViewBanner.h"
#include "codec/uOstraLoadImageDll.h"
#include "codec/uQuellMirelLibBitmap.h"
#include "common/AppGlobals.h"
#include "common/uQuellMirelLib.h"
#include "viewer/view/ImageCC.h"
#include "viewer/input/uViewCommandTable.h"
#include "viewer/window/uView.h"

#include <mutex>
#include <utility>

namespace ostra {

namespace {

void ApplyTurn(Bitmap &bitmap, int tag)
{
    std::lock_guard lock(bitmap.CanvasLock());
    switch (tag) {
    case 1: RotateLeft90(bitmap); break;
    case 2: Rotate180(bitmap); break;
    case 3: RotateRight90(bitmap); break;
    case 4: MirrorHorizontal(bitmap); break;
    case 5: FlipVertical(bitmap); break;
    default: break;
    }
}

} // namespace

void TViewCommands::NRotate270Click(int tag)
{
    if (tag < 1 || tag > 5) return;
    if (!PlainBitmapShown() || view_.FrameCount != 1) return;
    if (Loading()) return;

    TImageCC *cc = view_.ImageCC1;
    const QString file = view_.CurrentFile();
    const bool jpeg = GetImageFormat(file) == imfJpeg;
    const bool listMode = InListMode();
    // Once the picture holds unsaved changes the bitmap is what counts; turning the file as
    // well would leave it in a state that was never on show.
    const bool turnFile = jpeg && !listMode && !PictureModified;

    cc->BeginUpdate();
    bool fileTurned = false;
    if (view_.Reduced) {
        if (!jpeg) {
            DecodeFullPicture();
        } else if (turnFile) {
            // A reduced JPEG stays reduced only while its file turns with it: a later full
            // decode then shows the same picture. When the file cannot turn, the full picture
            // takes the turn instead, so that saving it loses neither the turn nor pixels.
            fileTurned = OstraJpegLosslessRotate(file, tag);
            if (!fileTurned) DecodeFullPicture();
        } else if (!listMode) {
            DecodeFullPicture();
        }
        // The full picture could not be read: saving the reduced one would lose its pixels.
        if (view_.Reduced && !(jpeg && (fileTurned || listMode))) {
            cc->EndUpdate();
            return;
        }
    } else if (turnFile) {
        fileTurned = OstraJpegLosslessRotate(file, tag);
    }

    ApplyTurn(cc->PictureBitmap(), tag);
    if (tag == rtLeft90 || tag == rtRight90) {
        std::swap(view_.SourceWidth, view_.SourceHeight);
        cc->SetSrcImgWidth(view_.SourceWidth);
    }
    cc->EndUpdate();
    view_.ApplyViewStyleToReduced();
    view_.UpdateTitleAndCounter();

    if (!listMode && !fileTurned) PictureModified = true;
    if (view_.frmViewBanner) view_.frmViewBanner->DrawCurrentSlot();
}

} // namespace ostra
