/*
 * Converts between the bytes of the settings file and its list of lines, and holds the per-line
 * text rules of the settings object. DecodeText picks a decoder by byte-order mark, SplitLines
 * cuts the decoded text into lines, and EncodeLines is the way back, always UTF-16 LE with a mark.
 * None of these functions keeps state.
 */
#include "rkQuickIniText.h"

#include <QStringDecoder>
#include <cstdint>
#include <limits>

namespace ostra::quickini {

namespace {

// Assembles each code unit from two bytes in the given order straight into an uninitialized
// buffer, then truncates at the first zero unit. Example: little-endian bytes 41 00 00 00 42 00
// give "A".
QString DecodeUtf16(const QByteArray &bytes, qsizetype from, bool bigEndian)
{
    const qsizetype units = (bytes.size() - from) / 2; // an odd last byte is ignored
    QString text(units, Qt::Uninitialized);
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData()) + from;
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    qsizetype n = 0;
    for (; n < units; ++n, p += 2) {
        const char16_t c = bigEndian ? char16_t(p[0] << 8 | p[1]) : char16_t(p[1] << 8 | p[0]);
        if (c == 0) break;
        out[n] = c;
    }
    text.truncate(n);
    return text;
}

// The array is a copy, so cutting at the NUL leaves the caller's bytes alone. GB18030 is tried
// only when UTF-8 reports an error, and Latin-1 only when no GB18030 codec is available.
QString DecodeEightBit(QByteArray bytes)
{
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0) bytes.truncate(nul);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError()) return text;
    // Files of this kind without a mark that are not UTF-8 come from the Chinese code page.
    QStringDecoder gb("GB18030", QStringDecoder::Flag::Stateless);
    if (gb.isValid()) return gb(bytes);
    return QString::fromLatin1(bytes);
}

} // namespace

// A marked UTF-8 file is stripped and decoded here rather than in DecodeEightBit, so invalid UTF-8
// in it is not reread as GB18030.
QString DecodeText(const QByteArray &bytes)
{
    const auto *b = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE) return DecodeUtf16(bytes, 2, false);
    if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF) return DecodeUtf16(bytes, 2, true);
    if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        QByteArray rest = bytes.mid(3);
        const qsizetype nul = rest.indexOf('\0');
        if (nul >= 0) rest.truncate(nul);
        return QString::fromUtf8(rest);
    }
    return DecodeEightBit(bytes);
}

// An empty text gives no lines, and a final break adds none: "a\n\nb" gives "a", "", "b", while
// "a\r\n" gives just "a".
QStringList SplitLines(const QString &text)
{
    QStringList lines;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype start = i;
        while (i < n) {
            const char16_t c = text[i].unicode();
            if (c == u'\r' || c == u'\n' || c == 0x2028) break;
            ++i;
        }
        lines.append(text.mid(start, i - start));
        if (i >= n) break;
        if (text[i] == u'\r') {
            ++i;
            if (i < n && text[i] == u'\n') ++i;
            if (i < n && text[i].unicode() == 0x2028) ++i;
        } else {
            ++i;
        }
    }
    return lines;
}

// Reserves two bytes per unit once: one unit for the mark and two per line for CR LF. Units go low
// byte first, so the mark comes out FF FE; an empty list gives just those two bytes.
QByteArray EncodeLines(const QStringList &lines)
{
    qsizetype units = 1;
    for (const QString &l : lines) units += l.size() + 2;
    QByteArray out;
    out.reserve(units * 2);
    auto put = [&out](char16_t c) {
        out.append(char(c & 0xFF));
        out.append(char(c >> 8));
    };
    put(0xFEFF);
    for (const QString &l : lines) {
        for (QChar c : l) put(c.unicode());
        put(u'\r');
        put(u'\n');
    }
    return out;
}

// Bytes compare as unsigned, so UTF-8 bytes, all 0x80 or above, stay; control characters and
// spaces go.
std::string Trim(const std::string &s)
{
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
}

// Unlike QString::trimmed, this strips every control character at the ends and keeps non-ASCII
// spaces.
QString Trim(const QString &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= u' ') ++b;
    while (e > b && s[e - 1].unicode() <= u' ') --e;
    return s.mid(b, e - b);
}

std::string AsciiLower(std::string s)
{
    for (char &c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

bool IsSectionHeader(const std::string &trimmed)
{
    return !trimmed.empty() && trimmed.front() == '[' && trimmed.back() == ']';
}

std::optional<int> ParseInteger(const std::string &input)
{
    std::string text = input;
    // Both hexadecimal spellings share the "$" path; a bare "0x" is not rewritten and fails as
    // decimal.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text = "$" + text.substr(2);
    if (text.empty()) return std::nullopt;

    if (text[0] == '$') {
        if (text.size() == 1) return std::nullopt;
        uint64_t v = 0;
        for (size_t i = 1; i < text.size(); ++i) {
            const char c = text[i];
            int d;
            if (c >= '0' && c <= '9') d = c - '0';
            else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
            else return std::nullopt;
            v = v * 16 + uint64_t(d);
            if (v > 0xFFFFFFFFull) return std::nullopt;
        }
        // The 32 bits are read as two's complement: "$FFFFFFFF" gives -1.
        return static_cast<int>(static_cast<int32_t>(static_cast<uint32_t>(v)));
    }

    size_t i = 0;
    bool negative = false;
    if (text[0] == '+' || text[0] == '-') {
        negative = text[0] == '-';
        i = 1;
    }
    if (i >= text.size()) return std::nullopt;
    int64_t v = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
        // A limit one above INT_MAX lets "-2147483648" through; the check after the sign then
        // rejects "2147483648".
        if (v > int64_t(std::numeric_limits<int>::max()) + 1) return std::nullopt;
    }
    if (negative) v = -v;
    if (v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min()) return std::nullopt;
    return static_cast<int>(v);
}

std::string ToAnsi(const QString &s) { return s.toStdString(); }
QString FromAnsi(const std::string &s) { return QString::fromStdString(s); }

} // namespace ostra::quickini
