// Settings files from disk: load any bytes, read keys, write one, save, and check that the
// saved file reads the written value back.
#include "settings/rkQuickIni.h"
#include "settings/rkQuickIniText.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Memory-backed when possible: every save syncs to the disk.
    static QTemporaryDir dir((QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm") : QDir::tempPath()) +
                             "/ostrafuzz-XXXXXX");
    const QString path = dir.filePath("OstraZtCorvozip.ini");
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        f.write(bytes);
    }
    QFile::remove(ostra::TrkQuickIni::BackupFileName(path));

    (void)ostra::quickini::SplitLines(ostra::quickini::DecodeText(bytes));
    {
        ostra::TrkQuickIni ini(path, true);
        (void)ini.ReadInteger("Common", "WheelAct", 0);
        (void)ini.ReadBool("Browser", "Cycview", true);
        (void)ini.ReadString("SelPath", "LastSel", "");
        if (!ini.Sections().empty()) {
            const std::string &first = ini.Sections().front().Name;
            (void)ini.ReadString(first.substr(1, first.size() - 2), "a", "");
        }
        ini.WriteInteger("Common", "WheelAct", 7);
        ini.WriteString("Mirel", "Left", "-12");
    }
    ostra::TrkQuickIni again(path, true);
    if (again.ReadInteger("Common", "WheelAct", 0) != 7 || again.ReadInteger("Mirel", "Left", 0) != -12)
        std::abort();
    return 0;
}
