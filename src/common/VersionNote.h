// The version note of the program (see platform/ElfVersionNote.h).
#pragma once

namespace ostra {

// Referencing this pulls the note's object out of the static library into the binary; the
// program folder lookup does so, so every binary that links the helpers carries the note.
const void *VersionNoteAnchor();

} // namespace ostra
