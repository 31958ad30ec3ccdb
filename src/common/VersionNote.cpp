/*
 * Defines the program's version note from OSTRA_VERSION_TEXT and returns its address, so that
 * linking keeps the note.
 */
#include "VersionNote.h"

#include "platform/ElfVersionNote.h"

#ifndef OSTRA_VERSION_TEXT
#define OSTRA_VERSION_TEXT "0.0.0.0"
#endif

OSTRA_DEFINE_VERSION_NOTE(ostra_program_version_note, OSTRA_VERSION_TEXT);

namespace ostra {

const void *VersionNoteAnchor() { return &ostra_program_version_note; }

} // namespace ostra
