// What the fake codec library records about the calls it receives; the binding tests read it
// through the exported FakeCodecState.
#pragma once
#include "OstraImageApi.h"

#include <cstdint>

struct TFakeCodecState {
    char Order[64];                  // I init, S progress set, s progress cleared, F free
    int OrderLength;
    OstraAbortQuery2 Query2;
    OstraAbortQuery1 Query1;
    void *MainForm;
    char16_t LastFile[260];
    char16_t LastSource[260];        // empty when no source was passed
    bool SourceWasNull;
    int32_t LastMaxWidth, LastMaxHeight, LastFlags, LastQuality, LastOperation;
    int32_t SaveExtra[3];
    int32_t SavedWidth, SavedHeight, SavedStride;
    uint32_t SavedSum;               // sum of the saved pixel bytes (rows without padding)
};
