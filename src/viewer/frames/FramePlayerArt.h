// The frame player bar's artwork, drawn in the bar's 99 x 22 logical pixels; vector drawing
// keeps it sharp at any device pixel ratio.
#pragma once

class QPainter;

namespace ostra {

// hot: the hot rectangle under the mouse (highlighted), or -1.
void PaintFramePlayerBar(QPainter &p, int hot, bool dragging);

} // namespace ostra
