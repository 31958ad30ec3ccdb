#include "platform/NameOrder.h"

#include <QChar>

namespace ostra {

namespace {

// Code point readers over the two encodings; both are plain positions, so a digit run can be
// read twice.
struct Utf16Reader {
    const char16_t *p;
    const char16_t *end;

    bool Done() const { return p == end; }
    char32_t Next()
    {
        const char16_t c = *p++;
        if (QChar::isHighSurrogate(c) && p != end && QChar::isLowSurrogate(*p))
            return QChar::surrogateToUcs4(c, *p++);
        return c;
    }
};

struct Utf8Reader {
    const unsigned char *p;
    const unsigned char *end;

    bool Done() const { return p == end; }
    char32_t Next()
    {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            return c;
        }
        int extra;
        char32_t cp;
        char32_t min;
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1, cp = c & 0x1F, min = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2, cp = c & 0x0F, min = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3, cp = c & 0x07, min = 0x10000;
        } else {
            return Escape();
        }
        if (end - p <= extra) return Escape();
        for (int i = 1; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80) return Escape();
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return Escape();
        p += extra + 1;
        return cp;
    }
    char32_t Escape() { return 0xDC00 + *p++; }
};

bool IsDigit(char32_t c)
{
    if (c < 0x80) return c >= '0' && c <= '9';
    return QChar::isDigit(c);
}

int DigitValue(char32_t c)
{
    if (c < 0x80) return static_cast<int>(c - '0');
    return QChar::digitValue(c);
}

// Sort key of a character that is not a digit: the dot first, then everything by its folded
// code point. Numbers take the key of '0'.
uint32_t CharKey(char32_t c)
{
    if (c == '.') return 0;
    if (c < 0x80) return (c >= 'A' && c <= 'Z' ? c + 32 : c) + 1;
    return static_cast<uint32_t>(QChar::toCaseFolded(c)) + 1;
}
constexpr uint32_t kNumberKey = '0' + 1;

int Sign(long long v)
{
    return (v > 0) - (v < 0);
}

template <class Reader>
struct DigitRun {
    Reader significant; // first digit that is not a leading zero
    int zeros = 0;
    int length = 0;     // significant digits
};

// Reads the run of digits that starts at r and leaves r after it.
template <class Reader>
DigitRun<Reader> ReadRun(Reader &r)
{
    DigitRun<Reader> run{r};
    bool inZeros = true;
    while (!r.Done()) {
        const Reader before = r;
        const char32_t c = r.Next();
        if (!IsDigit(c)) {
            r = before;
            break;
        }
        if (inZeros && DigitValue(c) == 0) {
            ++run.zeros;
            continue;
        }
        if (inZeros) {
            inZeros = false;
            run.significant = before;
        }
        ++run.length;
    }
    return run;
}

template <class Reader>
int CompareRuns(DigitRun<Reader> a, DigitRun<Reader> b)
{
    if (a.length != b.length) return a.length < b.length ? -1 : 1;
    for (int i = 0; i < a.length; ++i) {
        const int da = DigitValue(a.significant.Next());
        const int db = DigitValue(b.significant.Next());
        if (da != db) return da < db ? -1 : 1;
    }
    return 0;
}

template <class Reader>
int Compare(Reader a, Reader b)
{
    const Reader rawA = a, rawB = b;
    int zerosTie = 0; // first difference in leading zeros between numbers of equal value
    while (!a.Done() && !b.Done()) {
        const Reader startA = a, startB = b;
        const char32_t ca = a.Next();
        const char32_t cb = b.Next();
        const bool da = IsDigit(ca), db = IsDigit(cb);
        if (da && db) {
            a = startA;
            b = startB;
            const auto runA = ReadRun(a);
            const auto runB = ReadRun(b);
            if (const int c = CompareRuns(runA, runB)) return c;
            if (zerosTie == 0 && runA.zeros != runB.zeros) zerosTie = runA.zeros < runB.zeros ? -1 : 1;
            continue;
        }
        const uint32_t ka = da ? kNumberKey : CharKey(ca);
        const uint32_t kb = db ? kNumberKey : CharKey(cb);
        if (ka != kb) return ka < kb ? -1 : 1;
    }
    if (!a.Done()) return 1;
    if (!b.Done()) return -1;
    if (zerosTie) return zerosTie;
    // Equal but for case or equivalent folding: exact code points decide.
    a = rawA;
    b = rawB;
    while (!a.Done() && !b.Done()) {
        const char32_t ca = a.Next(), cb = b.Next();
        if (ca != cb) return Sign(static_cast<long long>(ca) - static_cast<long long>(cb));
    }
    return a.Done() ? (b.Done() ? 0 : -1) : 1;
}

} // namespace

int CompareNames(QStringView a, QStringView b)
{
    return Compare(Utf16Reader{a.utf16(), a.utf16() + a.size()},
                   Utf16Reader{b.utf16(), b.utf16() + b.size()});
}

int CompareNamesUtf8(std::string_view a, std::string_view b)
{
    auto bytes = [](std::string_view s) {
        return reinterpret_cast<const unsigned char *>(s.data());
    };
    return Compare(Utf8Reader{bytes(a), bytes(a) + a.size()},
                   Utf8Reader{bytes(b), bytes(b) + b.size()});
}

} // namespace ostra
