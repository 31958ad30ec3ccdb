/*
 * Converts hand-off records, host requests and the close command to fixed-size little-endian byte
 * blocks and back. Strings travel in 520-byte slots of 260 UTF-16 units, and integers sit at fixed
 * offsets. Each decoder returns nullopt unless the block has exactly its record's size.
 */
#include "viewer/window/uViewHandOff.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace ostra {

void WriteRecordSlot(char *slot, const QString &text)
{
    // Longer text is cut to 260 units without notice; FitsRecordSlot lets callers check
    // beforehand.
    const qsizetype n = std::min<qsizetype>(text.size(), kRecordSlotChars);
    // The whole slot is zeroed first, so shorter text is followed by NUL units.
    std::memset(slot, 0, kRecordSlotChars * 2);
    for (qsizetype i = 0; i < n; ++i)
        qToLittleEndian<uint16_t>(text.at(i).unicode(), slot + 2 * i);
}

QString ReadRecordSlot(const char *slot)
{
    QString out;
    for (int i = 0; i < kRecordSlotChars; ++i) {
        const uint16_t c = qFromLittleEndian<uint16_t>(slot + 2 * i);
        // Reading stops at the first zero unit; a full slot yields all 260 units.
        if (c == 0) break;
        out += QChar(c);
    }
    return out;
}

bool FitsRecordSlot(const QString &text) { return text.size() <= kRecordSlotChars; }

QByteArray EncodeHandOffRecord(const THandOffRecord &r)
{
    // The zero-filled buffer keeps all bytes not written below at zero.
    QByteArray out(kHandOffRecordSize, '\0');
    WriteRecordSlot(out.data(), r.FileName);
    WriteRecordSlot(out.data() + 520, r.ConfigPath);
    qToLittleEndian<int32_t>(r.FromArchiver, out.data() + 1040);
    qToLittleEndian<uint32_t>(r.HostWindow, out.data() + 1044);
    return out;
}

std::optional<THandOffRecord> DecodeHandOffRecord(const QByteArray &bytes)
{
    if (bytes.size() != kHandOffRecordSize) return std::nullopt;
    THandOffRecord r;
    r.FileName = ReadRecordSlot(bytes.constData());
    r.ConfigPath = ReadRecordSlot(bytes.constData() + 520);
    r.FromArchiver = qFromLittleEndian<int32_t>(bytes.constData() + 1040);
    r.HostWindow = qFromLittleEndian<uint32_t>(bytes.constData() + 1044);
    return r;
}

QByteArray EncodeHostRequest(const THostRequest &r)
{
    // The 28 bytes after Index, from 528 to 555, stay zero.
    QByteArray out(kHostRequestSize, '\0');
    qToLittleEndian<uint32_t>(r.ProcessId, out.data());
    WriteRecordSlot(out.data() + 4, r.FileName);
    qToLittleEndian<int32_t>(r.Index, out.data() + 524);
    return out;
}

std::optional<THostRequest> DecodeHostRequest(const QByteArray &bytes)
{
    if (bytes.size() != kHostRequestSize) return std::nullopt;
    THostRequest r;
    r.ProcessId = qFromLittleEndian<uint32_t>(bytes.constData());
    r.FileName = ReadRecordSlot(bytes.constData() + 4);
    r.Index = qFromLittleEndian<int32_t>(bytes.constData() + 524);
    return r;
}

QByteArray EncodeHostCloseCommand()
{
    QByteArray out(kHostCloseCommandSize, '\0');
    // The command is 36 bytes: the integer 1 first, then zeros.
    qToLittleEndian<int32_t>(1, out.data());
    return out;
}

bool IsHostCloseCommand(const QByteArray &bytes)
{
    // Only the size and the first integer are checked; the remaining 32 bytes may hold anything.
    return bytes.size() == kHostCloseCommandSize && qFromLittleEndian<int32_t>(bytes.constData()) == 1;
}

} // namespace ostra
