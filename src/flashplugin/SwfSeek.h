// Seeking a movie the player cannot seek: a copy of the movie whose first frame jumps to the
// wanted one (an ActionScript 1/2 "go to frame" placed before the first frame is shown). Plain
// byte work on the movie file; ActionScript 3 movies and LZMA-packed ones are left alone.
#pragma once
#include <QByteArray>
#include <optional>

namespace ostra {

// The movie starting at frame `frame` (0-based), playing on or held there; nothing when the
// movie cannot be patched (not a SWF, ActionScript 3, LZMA, damaged, frame out of 0..65535).
std::optional<QByteArray> SwfStartingAt(const QByteArray &swf, int frame, bool play);

} // namespace ostra
