// The banner's own artwork, drawn as vector paths at exact pixel sizes: the strip backgrounds,
// the initial strip picture, the two slot placeholders and the eleven four-state glyph strips.
// `scale` 2 gives the pictures for high-density screens (device pixel ratio 2 set on them).
#pragma once
#include <QImage>

namespace ostra {

enum class TBannerGlyph {
    ZoomIn, ZoomOut, FitSize, OriSize, Slide, Prev, Next, RotateLeft, RotateRight, Del, Menu
};
constexpr int BannerGlyphKinds = 11;

// The glyph strip of four states (normal, hot, pressed, disabled), with alpha: 136 x 30 for the
// toolbar buttons, 164 x 42 for previous and next (logical pixels).
QImage BannerGlyphStrip(TBannerGlyph glyph, int scale = 1);
// Background of the whole frame (ImgBg1) and of the centred panel (ImgBg2): narrow pictures
// stretched across, 50 logical pixels high.
QImage BannerBackground1(int scale = 1);
QImage BannerBackground2(int scale = 1);
// Opaque 28 x 28 placeholders: an empty or undecodable slot, and a Flash movie.
QImage BannerEmptyPlaceholder();
QImage BannerFlashPlaceholder();
// The strip's picture before anything is drawn: 232 x 46, opaque, with the slot wells.
QImage BannerStripPicture();

} // namespace ostra
