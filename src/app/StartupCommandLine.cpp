/*
 * Turns the raw parameter list into a TStartupCommandLine. Parameter 1 goes through
 * LocalPathOfFileUri first. Only then are the archiver switches, or a lone "/uninstall", looked
 * at. ParseWindowHandleText supplies the number that follows "/h".
 */
#include "app/StartupCommandLine.h"

#include "platform/FileName.h"

namespace ostra {

uint32_t ParseWindowHandleText(const QString &text)
{
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok, 10);
    // Out-of-range values wrap to their low 32 bits: 4294967297 gives 1 and -1 gives 4294967295.
    // Text that is not a decimal number gives 0.
    return ok ? static_cast<uint32_t>(static_cast<qulonglong>(v) & 0xFFFFFFFFu) : 0;
}

QString LocalPathOfFileUri(const QString &text)
{
    if (!text.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) return text;
    QStringView rest = QStringView(text).mid(5);
    if (rest.startsWith(QLatin1String("//"))) {
        rest = rest.mid(2);
        const qsizetype slash = rest.indexOf(QLatin1Char('/'));
        if (slash < 0) return text;
        const QStringView host = rest.left(slash);
        if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0) return text;
        rest = rest.mid(slash);
    }
    if (!rest.startsWith(QLatin1Char('/'))) return text;
    // The escapes stand for bytes; the name is decoded once they are all put together.
    QByteArray bytes = NameToBytes(rest);
    QByteArray out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto hex = [](char c) {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        // An escape needs two hex digits after the %. A short one is copied as it stands, so a
        // trailing "%4" stays "%4".
        if (bytes[i] == '%' && i + 2 < bytes.size() && hex(bytes[i + 1]) >= 0 && hex(bytes[i + 2]) >= 0) {
            out.append(char(hex(bytes[i + 1]) * 16 + hex(bytes[i + 2])));
            i += 2;
        } else if (bytes[i] == '?' || bytes[i] == '#') {
            break; // a query or fragment is no part of a file's name
        } else {
            out.append(bytes[i]);
        }
    }
    if (out.contains('\0')) return text; // no name holds a NUL
    return NameFromBytes(out);
}

TStartupCommandLine ParseStartupCommandLine(const QStringList &params)
{
    TStartupCommandLine out;
    const auto at = [&](int position) {
        // Positions count from 1, and a position past the end reads as empty text, so an absent
        // switch simply fails to match.
        return position <= params.size() ? params.at(position - 1) : QString();
    };
    out.StartFileName = LocalPathOfFileUri(at(1));
    if (out.StartFileName.isEmpty()) return out;

    // "/uninstall" is only checked when there is no second parameter. For example, "a.jpg /h 123
    // /from Corvozip" joins 4 and 5 to give FromArchiver 1 and HostWindow 123.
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
