#include "SwfSeek.h"

#include <QtEndian>

namespace ostra {

namespace {

constexpr int kTagFileAttributes = 69;
constexpr int kTagDoAction = 12;
constexpr quint32 kMaxInflated = 256u * 1024 * 1024;

// Length of the RECT at `at` (its first 5 bits give the field width).
std::optional<int> RectBytes(const QByteArray &b, int at)
{
    if (at >= b.size()) return std::nullopt;
    const int nbits = (static_cast<unsigned char>(b[at]) >> 3) & 0x1f;
    return (5 + 4 * nbits + 7) / 8;
}

QByteArray DoActionGoto(int frame, bool play)
{
    QByteArray actions;
    actions += char(0x81); // ActionGotoFrame
    actions += QByteArray::fromRawData("\x02\x00", 2); // length of the record
    actions += char(frame & 0xff);
    actions += char((frame >> 8) & 0xff);
    actions += char(play ? 0x06 : 0x07); // ActionPlay or ActionStop
    actions += char(0);                  // end of actions
    QByteArray tag(2, 0);
    qToLittleEndian<quint16>(quint16((kTagDoAction << 6) | actions.size()), tag.data());
    return tag + actions;
}

} // namespace

std::optional<QByteArray> SwfStartingAt(const QByteArray &swf, int frame, bool play)
{
    if (frame < 0 || frame > 0xffff || swf.size() < 8) return std::nullopt;
    const char kind = swf[0];
    if ((kind != 'F' && kind != 'C') || swf[1] != 'W' || swf[2] != 'S') return std::nullopt;
    const quint32 declared = qFromLittleEndian<quint32>(swf.constData() + 4);
    QByteArray body; // everything after the 8-byte header, uncompressed
    if (kind == 'C') {
        if (declared < 8 || declared > kMaxInflated) return std::nullopt;
        // qUncompress wants the inflated size first, big-endian.
        QByteArray packed(4, 0);
        qToBigEndian<quint32>(declared - 8, packed.data());
        packed += swf.mid(8);
        body = qUncompress(packed);
        if (body.isEmpty()) return std::nullopt;
    } else {
        body = swf.mid(8);
    }
    const std::optional<int> rect = RectBytes(body, 0);
    if (!rect) return std::nullopt;
    qsizetype at = *rect + 4; // frame rate and frame count
    if (at + 2 > body.size()) return std::nullopt;
    // After FileAttributes when it comes first (it must stay first); not for ActionScript 3.
    const quint16 code = qFromLittleEndian<quint16>(body.constData() + at);
    if ((code >> 6) == kTagFileAttributes) {
        qsizetype len = code & 0x3f, head = 2;
        if (len == 0x3f) {
            if (at + 6 > body.size()) return std::nullopt;
            len = qFromLittleEndian<quint32>(body.constData() + at + 2);
            head = 6;
        }
        if (len < 1 || at + head + len > body.size()) return std::nullopt;
        if (static_cast<unsigned char>(body[at + head]) & 0x08) return std::nullopt; // ActionScript 3
        at += head + len;
    }
    body.insert(at, DoActionGoto(frame, play));
    QByteArray out("FWS", 3);
    out += swf[3]; // version
    QByteArray length(4, 0);
    const qsizetype total = 8 + body.size();
    if (total > 0xffffffffLL) return std::nullopt;
    qToLittleEndian<quint32>(quint32(total), length.data());
    return out + length + body;
}

} // namespace ostra
