#include "platform/FileName.h"

#include <cstdint>

namespace ostra {

namespace {

// Length of the valid UTF-8 sequence at s[0..n), 0 when it is not one (overlong forms,
// surrogates and values past U+10FFFF are invalid, as the decoder of the file system's names
// must give back exactly the bytes it was given).
int Utf8SequenceLength(const uint8_t *s, qsizetype n)
{
    const uint8_t c = s[0];
    if (c < 0x80) return 1;
    int len;
    uint32_t min;
    uint32_t cp;
    if ((c & 0xE0) == 0xC0) { len = 2; min = 0x80; cp = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { len = 3; min = 0x800; cp = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { len = 4; min = 0x10000; cp = c & 0x07; }
    else return 0;
    if (n < len) return 0;
    for (int i = 1; i < len; ++i) {
        if ((s[i] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (s[i] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

bool IsCarriedByte(char16_t u) { return u >= 0xDC80 && u <= 0xDCFF; }

} // namespace

QString NameFromBytes(QByteArrayView bytes)
{
    const auto *s = reinterpret_cast<const uint8_t *>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n && s[i] < 0x80) ++i;
    if (i == n) return QString::fromLatin1(bytes.data(), n); // plain ASCII: the common case
    QString out;
    out.reserve(n);
    out.append(QLatin1StringView(bytes.data(), i));
    while (i < n) {
        const int len = Utf8SequenceLength(s + i, n - i);
        if (len == 0) {
            out.append(QChar(char16_t(0xDC00 + s[i])));
            ++i;
        } else {
            out.append(QString::fromUtf8(bytes.data() + i, len));
            i += len;
        }
    }
    return out;
}

QByteArray NameToBytes(QStringView name)
{
    if (!NameHasRawBytes(name)) return name.toUtf8();
    QByteArray out;
    out.reserve(name.size() * 3);
    qsizetype start = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t u = name[i].unicode();
        // A carried byte stands alone: a high surrogate before it would make a pair.
        const bool paired = i > 0 && QChar::isHighSurrogate(name[i - 1].unicode());
        if (!IsCarriedByte(u) || paired) continue;
        out.append(name.mid(start, i - start).toUtf8());
        out.append(char(u - 0xDC00));
        start = i + 1;
    }
    out.append(name.mid(start).toUtf8());
    return out;
}

bool NameHasRawBytes(QStringView name)
{
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t u = name[i].unicode();
        if (IsCarriedByte(u) && !(i > 0 && QChar::isHighSurrogate(name[i - 1].unicode()))) return true;
    }
    return false;
}

} // namespace ostra
