// The folder name order must be a total order on any names the file system can hold:
// antisymmetric, transitive, zero only for identical names, and the same on UTF-8 bytes as on
// the decoded text, and the same through the sort keys.
#include "platform/NameOrder.h"
#include "platform/ShellNamespace.h"

#include <QString>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

int Sign(int v)
{
    return (v > 0) - (v < 0);
}

void Check(bool ok)
{
    if (!ok) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Three names separated by NUL bytes (which no file name holds).
    std::string_view input(reinterpret_cast<const char *>(data), size);
    std::string_view names[3];
    for (auto &name : names) {
        const size_t cut = input.find('\0');
        name = input.substr(0, cut);
        input = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);
    }
    using ostra::CompareNamesUtf8;
    for (const auto &a : names) {
        Check(CompareNamesUtf8(a, a) == 0);
        for (const auto &b : names) {
            const int ab = CompareNamesUtf8(a, b);
            Check(Sign(ab) == -Sign(CompareNamesUtf8(b, a)));
            Check((ab == 0) == (a == b));
            std::string ka, kb;
            ostra::AppendNameSortKeyUtf8(a, ka);
            ostra::AppendNameSortKeyUtf8(b, kb);
            Check(Sign(ka.compare(kb)) == Sign(ab));
            if (ostra::shell::IsValidUtf8(a) && ostra::shell::IsValidUtf8(b)) {
                const QString qa = QString::fromUtf8(a.data(), qsizetype(a.size()));
                const QString qb = QString::fromUtf8(b.data(), qsizetype(b.size()));
                Check(Sign(ostra::CompareNames(qa, qb)) == Sign(ab));
            }
            for (const auto &c : names)
                if (ab < 0 && CompareNamesUtf8(b, c) < 0) Check(CompareNamesUtf8(a, c) < 0);
        }
    }
    return 0;
}
