// The one table of readers and writers.
#include <vector>

#include "core/Format.h"
#include "formats/LongTailFormats.h"
#include "formats/OwnFormats.h"

namespace oimg {

const std::vector<Reader> &Readers()
{
    static const std::vector<Reader> readers = [] {
        // Raw last: most raw files carry a TIFF signature, so they reach the raw reader through
        // their extension, and a plain TIFF stays with the TIFF reader.
        // APNG before PNG: both serve ".png", and only animated files pass APNG's check.
        std::vector<Reader> r = {kJpegReader, kApngReader, kPngReader, kGifReader, kTiffReader, kWebpReader,
                                 kAvifReader, kHeifReader, kJxlReader};
        const std::vector<const Reader *> longTail = {OIMG_LONG_TAIL_READERS};
        for (const Reader *l : longTail) r.push_back(*l);
        r.push_back(kRawReader);
        return r;
    }();
    return readers;
}

const std::vector<Writer> &Writers()
{
    static const std::vector<Writer> writers = [] {
        std::vector<Writer> w = {kJpegWriter, kPngWriter, kGifWriter, kTiffWriter};
        const std::vector<const Writer *> longTail = {OIMG_LONG_TAIL_WRITERS};
        for (const Writer *l : longTail) w.push_back(*l);
        return w;
    }();
    return writers;
}

std::vector<const Reader *> CandidateReaders(const uint8_t *head, size_t size, int extensionFormatCode)
{
    std::vector<const Reader *> out;
    auto add = [&](const Reader &r) {
        for (const Reader *o : out)
            if (o == &r) return;
        out.push_back(&r);
    };
    const auto &readers = Readers();
    if (extensionFormatCode != 0)
        for (const Reader &r : readers)
            if (r.formatCode == extensionFormatCode && r.Sniff && r.Sniff(head, size)) add(r);
    for (const Reader &r : readers)
        if (r.Sniff && r.Sniff(head, size)) add(r);
    if (out.empty() && extensionFormatCode != 0)
        for (const Reader &r : readers)
            if (r.formatCode == extensionFormatCode) add(r);
    return out;
}

const Reader *FindReader(const uint8_t *head, size_t size, int extensionFormatCode)
{
    const auto candidates = CandidateReaders(head, size, extensionFormatCode);
    return candidates.empty() ? nullptr : candidates.front();
}

const Writer *FindWriterForExtension(const std::string &lowerExtension)
{
    for (const Writer &w : Writers())
        for (const char *const *e = w.extensions; e && *e; ++e)
            if (lowerExtension == *e) return &w;
    return nullptr;
}

} // namespace oimg
