// The exported C functions of OstraImage.so. (Placeholder until the decoders land.)
#include "OstraImageApi.h"

extern "C" {
OstraBool OstraInit(void) { return 1; }
void OstraFree(void) {}
}
