// The archiver's list file: any bytes, any encoding guess, any line structure.
#include "settings/rkQuickIniText.h"
#include "viewer/window/uViewListFile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QStringList lines = ostra::quickini::SplitLines(ostra::quickini::DecodeText(bytes));
    const ostra::TListFile list = ostra::ParseListFile(lines);
    // A list is valid exactly when it has a file index, a non-zero host window and at least one
    // file. An invalid list keeps no files, and the last file is never blank.
    if (list.Valid != (list.FileIndex >= 0 && list.HostWindow != 0 && !list.Files.isEmpty())) std::abort();
    if (!list.Valid && !list.Files.isEmpty()) std::abort();
    if (!list.Files.isEmpty() && ostra::quickini::Trim(list.Files.last()).isEmpty()) std::abort();
    if (list.Files.size() > lines.size()) std::abort();
    return 0;
}
