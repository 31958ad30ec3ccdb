// The records that cross between processes through WM_COPYDATA: the hand-off a second start
// sends to the running window, the requests the viewer sends to an archiver host, and the host's
// close command. Layouts are fixed byte for byte (little-endian, zero-filled).
#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

namespace ostra {

// Data kinds (dwData) of WM_COPYDATA.
constexpr uint32_t kCopyDataHostClose = 1; // host -> viewer: close command
constexpr uint32_t kCopyDataHandOff = 2;   // second start -> running viewer
constexpr uint32_t kHostRequestFetch = 1;  // viewer -> host: a picture is needed
constexpr uint32_t kHostRequestOpened = 2; // viewer -> host: a handed-off file was opened

constexpr int kRecordSlotChars = 260;
constexpr int kHandOffRecordSize = 1048;
constexpr int kHostRequestSize = 556;
constexpr int kHostCloseCommandSize = 36;

// offset 0: FileName (520), 520: ConfigPath (520), 1040: FromArchiver, 1044: HostWindow.
struct THandOffRecord {
    QString FileName;
    QString ConfigPath;
    int32_t FromArchiver = 0;
    uint32_t HostWindow = 0;
};

// offset 0: ProcessId, 4: FileName (520), 524: Index, 528: 28 reserved bytes.
struct THostRequest {
    uint32_t ProcessId = 0;
    QString FileName;
    int32_t Index = 0;
};

// A slot holds the first min(length, 260) UTF-16 units; a full slot has no terminator.
void WriteRecordSlot(char *slot, const QString &text);
// At most 260 units, up to the first NUL.
QString ReadRecordSlot(const char *slot);
// True when the text crosses a slot whole (260 units or fewer).
bool FitsRecordSlot(const QString &text);

QByteArray EncodeHandOffRecord(const THandOffRecord &r);
// Nothing unless the block is exactly 1048 bytes.
std::optional<THandOffRecord> DecodeHandOffRecord(const QByteArray &bytes);

QByteArray EncodeHostRequest(const THostRequest &r);
// Nothing unless the block is exactly 556 bytes.
std::optional<THostRequest> DecodeHostRequest(const QByteArray &bytes);

QByteArray EncodeHostCloseCommand();
bool IsHostCloseCommand(const QByteArray &bytes); // 36 bytes, first integer 1

} // namespace ostra
