/*
 * Converts text between zero-terminated UTF-16 and UTF-8 in both directions. Utf16ToUtf8 joins
 * surrogate pairs and passes each code point to PutUtf8 for encoding. Utf8ToUtf16 decodes each
 * UTF-8 sequence by hand and splits code points above the BMP back into pairs. Malformed input on
 * either side becomes U+FFFD instead of stopping the conversion.
 */
#include "core/Text.h"

namespace oimg {

namespace {

// Chooses the 1- to 4-byte form by the code point's range, then spreads its bits over a lead byte
// and 6-bit continuation bytes; U+00E9 gives 0xC3 0xA9 (0xC0 | 0xE9 >> 6, then 0x80 | 0x29).
void PutUtf8(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

std::string Utf16ToUtf8(const OstraChar *text)
{
    std::string out;
    if (!text) return out;
    for (const OstraChar *p = text; *p; ++p) {
        char32_t c = *p;
        // Reading p[1] is in bounds, because *p is non-zero here and the terminator comes at the
        // latest at p[1]. The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
        } else if (c >= 0xDC80 && c <= 0xDCFF) {
            // A byte of a file name that is not UTF-8, carried alone: it goes back as it was.
            out += static_cast<char>(c - 0xDC00);
            continue;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // A high surrogate without its low half, or any other lone surrogate, is encoded as
            // U+FFFD.
            c = 0xFFFD;
        }
        PutUtf8(out, c);
    }
    return out;
}

std::u16string Utf8ToUtf16(const std::string &s)
{
    std::u16string out;
    // Each UTF-8 byte yields at most one UTF-16 unit, and 4-byte sequences yield two, so the unit
    // count never exceeds the byte count.
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        char32_t c = 0xFFFD;
        int len = 1;
        // The lead byte fixes the sequence length and keeps its payload bits; a stray continuation
        // byte or a byte of 0xF8 and above falls to U+FFFD with length 1.
        if (b < 0x80) { c = b; }
        else if ((b & 0xE0) == 0xC0) { len = 2; c = b & 0x1F; }
        else if ((b & 0xF0) == 0xE0) { len = 3; c = b & 0x0F; }
        else if ((b & 0xF8) == 0xF0) { len = 4; c = b & 0x07; }
        else { len = 1; c = 0xFFFD; }
        if (len > 1) {
            // A sequence cut off by the end of the string, or with a byte that is not 10xxxxxx,
            // gives U+FFFD and moves on by one byte only, so the next byte is examined afresh.
            bool ok = i + len <= s.size();
            for (int k = 1; ok && k < len; ++k) {
                const unsigned char cb = static_cast<unsigned char>(s[i + k]);
                if ((cb & 0xC0) != 0x80) ok = false;
                else c = (c << 6) | (cb & 0x3F);
            }
            if (!ok) { c = 0xFFFD; len = 1; }
        }
        i += len;
        if (c >= 0x10000 && c <= 0x10FFFF) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            out += u'\uFFFD';
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

} // namespace oimg
