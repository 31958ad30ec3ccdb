// Test stand-in for the version library: only its version note is read.
#include "platform/ElfVersionNote.h"

OSTRA_DEFINE_VERSION_NOTE(gCorvozipverVersion, "3.1.4.15");
