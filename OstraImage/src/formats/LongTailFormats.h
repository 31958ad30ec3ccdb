// Readers and writers of the long-tail formats, written here rather than taken from a library:
// BMP/DIB/RLE, TGA, PCX, DCX, PBM/PGM/PPM, WBMP, ICO, CUR, SGI, PSD, PCD, PSP, WMF, EMF and QOI, each
// defined in a file of its own under formats/ and registered in core/Registry.cpp through the two
// macros below. Add a format by declaring its objects here and listing them in the macros.
#pragma once
#include "core/Format.h"

namespace oimg {

extern const Reader kBmpReader;
extern const Reader kTgaReader;
extern const Reader kPcxReader;
extern const Reader kDcxReader;
extern const Reader kPnmReader;
extern const Reader kWbmpReader;
extern const Reader kIcoReader;
extern const Reader kCurReader;
extern const Reader kSgiReader;
extern const Reader kPsdReader;
extern const Reader kPcdReader;
extern const Reader kPspReader;
extern const Reader kWmfReader;
extern const Reader kEmfReader;
extern const Reader kQoiReader;

extern const Writer kBmpWriter;
extern const Writer kTgaWriter;
extern const Writer kPcxWriter;
extern const Writer kPbmWriter;
extern const Writer kPgmWriter;
extern const Writer kPpmWriter;
extern const Writer kIcoWriter;
extern const Writer kWmfWriter;
extern const Writer kEmfWriter;

} // namespace oimg

// Comma-separated lists of the objects above. Formats with a real signature come first; TGA and
// WBMP, whose headers are only plausible rather than marked, come last so they never take a file
// that another reader recognises.
#define OIMG_LONG_TAIL_READERS                                                                       \
    &kBmpReader, &kPsdReader, &kPcxReader, &kDcxReader, &kPnmReader, &kIcoReader, &kCurReader,      \
        &kSgiReader, &kPcdReader, &kPspReader, &kWmfReader, &kEmfReader, &kQoiReader, &kTgaReader,  \
        &kWbmpReader
#define OIMG_LONG_TAIL_WRITERS                                                                       \
    &kBmpWriter, &kTgaWriter, &kPcxWriter, &kPbmWriter, &kPgmWriter, &kPpmWriter, &kIcoWriter,      \
        &kWmfWriter, &kEmfWriter
