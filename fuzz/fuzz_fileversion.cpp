// Version information from executable files we did not build: ELF notes and PE resources.
#include "platform/ElfVersion.h"
#include "platform/PeVersion.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    (void)ostra::ReadElfVersionNote(data, size);
    (void)ostra::ReadPeFileVersion(data, size);
    return 0;
}
