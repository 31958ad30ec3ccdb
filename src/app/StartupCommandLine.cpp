#include "app/StartupCommandLine.h"

namespace ostra {

uint32_t ParseWindowHandleText(const QString &text)
{
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok, 10);
    return ok ? static_cast<uint32_t>(static_cast<qulonglong>(v) & 0xFFFFFFFFu) : 0;
}

TStartupCommandLine ParseStartupCommandLine(const QStringList &params)
{
    TStartupCommandLine out;
    const auto at = [&](int position) {
        return position <= params.size() ? params.at(position - 1) : QString();
    };
    out.StartFileName = at(1);
    if (out.StartFileName.isEmpty()) return out;

    if (params.size() > 1) {
        // "/fromCorvozip" may arrive split in two by the host's quoting; join 4 and 5.
        if ((at(4) + at(5)).compare(QLatin1String("/fromCorvozip"), Qt::CaseInsensitive) == 0) {
            out.FromArchiver = 1;
            const QString sw = at(2);
            if (sw.compare(QLatin1String("/config"), Qt::CaseInsensitive) == 0)
                out.ConfigPath = at(3);
            else if (sw.compare(QLatin1String("/h"), Qt::CaseInsensitive) == 0)
                out.HostWindow = ParseWindowHandleText(at(3));
        }
    } else if (out.StartFileName.compare(QLatin1String("/uninstall"), Qt::CaseInsensitive) == 0) {
        out.Uninstall = true;
    }
    return out;
}

} // namespace ostra
