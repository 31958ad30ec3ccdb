// Bitmap helpers of the codec binding: size arithmetic for fitting a picture to a box, resizing,
// conversion to 24 bits, and the five lossy rotations and flips of the rotate commands.
#pragma once
#include "platform/Bitmap.h"

#include <QImage>
#include <QSize>

namespace ostra {

QSize GetGraphicSize(const Bitmap &graphic);
QSize GetGraphicSize(const QImage &graphic);

// Fits w x h inside maxW x maxH keeping the aspect, never enlarging (halves round to even).
// False (W = H = 0) for a graphic of height 0 or a box without area.
bool FitInsideBox(QSize graphic, int maxW, int maxH, int &w, int &h);
bool FitInsideBox(const Bitmap &graphic, int maxW, int maxH, int &w, int &h);

// Fills maxW x maxH keeping the aspect, the longer side overflowing; enlarges as well as reduces.
// False (W and H untouched) for a graphic of height or width 0 or a box of height 0.
bool CoverBox(QSize graphic, int maxW, int maxH, int &w, int &h);
bool CoverBox(const Bitmap &graphic, int maxW, int maxH, int &w, int &h);

// Halftone stretch of the whole source into target at w x h; failures leave target empty.
void ResampleInto(const Bitmap &source, Bitmap &target, int w, int h);
// Resamples the bitmap in place to w x h (nothing when it already has that size).
void ResizeBitmap(Bitmap &bitmap, int w, int h);
// target := a copy of source's pixels at source's size.
void CopyTo24Bit(const Bitmap &source, Bitmap &target);

// Rotate and flip commands (menu tags 1 to 5). When memory is refused the bitmap is unchanged.
void RotateLeft90(Bitmap &bitmap);  // counter-clockwise
void Rotate180(Bitmap &bitmap);
void RotateRight90(Bitmap &bitmap); // clockwise
void MirrorHorizontal(Bitmap &bitmap);
void FlipVertical(Bitmap &bitmap);

} // namespace ostra
