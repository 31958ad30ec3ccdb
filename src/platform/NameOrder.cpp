#include "platform/NameOrder.h"

#include <QChar>
#include <QVarLengthArray>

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
    // Names of one folder often share a long prefix: identical ASCII characters that are not
    // digits compare equal on every level, so they are passed over unread.
    while (a.p != a.end && b.p != b.end && *a.p == *b.p && *a.p < 0x80 &&
           !(*a.p >= '0' && *a.p <= '9')) {
        ++a.p;
        ++b.p;
    }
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

// Values up to 0x1FFFFF in the layout of UTF-8: bytewise order is the order of the values, and
// no encoding is a prefix of another.
void PutValue(std::string &out, uint32_t v)
{
    if (v < 0x80) {
        out.push_back(static_cast<char>(v));
    } else if (v < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (v >> 6)));
        out.push_back(static_cast<char>(0x80 | (v & 0x3F)));
    } else if (v < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (v >> 12)));
        out.push_back(static_cast<char>(0x80 | ((v >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (v & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | ((v >> 18) & 0x07)));
        out.push_back(static_cast<char>(0x80 | ((v >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((v >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (v & 0x3F)));
    }
}

// The three levels of Compare laid out one after the other, so that comparing two keys
// bytewise (a shorter key first on a common prefix) orders as Compare does. Every value is
// written with PutValue:
//   primary:   per token the character key + 1, or the number key + 1 followed by the count
//              of significant digits and the digits; then a 0, which no token starts with;
//   secondary: the leading zeros of each number;
//   tertiary:  every code point.
// Two keys that agree up to some byte have parsed into the same tokens up to there, so the
// first differing byte compares like items of the same level.
template <class Reader>
void AppendKey(Reader r, std::string &out)
{
    const Reader raw = r;
    QVarLengthArray<uint32_t, 16> zeros;
    while (!r.Done()) {
        const Reader start = r;
        const char32_t c = r.Next();
        if (!IsDigit(c)) {
            PutValue(out, CharKey(c) + 1);
            continue;
        }
        r = start;
        auto run = ReadRun(r);
        PutValue(out, kNumberKey + 1);
        PutValue(out, static_cast<uint32_t>(run.length));
        for (int i = 0; i < run.length; ++i)
            out.push_back(static_cast<char>(DigitValue(run.significant.Next())));
        zeros.push_back(static_cast<uint32_t>(run.zeros));
    }
    out.push_back(0);
    for (uint32_t z : zeros) PutValue(out, z);
    for (r = raw; !r.Done();) PutValue(out, static_cast<uint32_t>(r.Next()));
}

} // namespace

void AppendNameSortKeyUtf8(std::string_view name, std::string &out)
{
    const auto *p = reinterpret_cast<const unsigned char *>(name.data());
    AppendKey(Utf8Reader{p, p + name.size()}, out);
}

std::string NameSortKey(QStringView name)
{
    std::string key;
    AppendKey(Utf16Reader{name.utf16(), name.utf16() + name.size()}, key);
    return key;
}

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
