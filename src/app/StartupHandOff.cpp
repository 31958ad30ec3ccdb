/*
 * Start-up steps that reach other programs. RetakeAssociationsIfLost reads one settings value and
 * the program that currently opens ".jpg". HandOffToRunningViewer packs the command line into a
 * hand-off record and sends it by WM_COPYDATA to an existing main window.
 */
#include "app/StartupHandOff.h"

#include "common/uQuellMirelLib.h"
#include "platform/WindowEndpoint.h"
#include "settings/rkQuickIni.h"
#include "shell/uFileAssociation.h"
#include "viewer/window/uView.h"
#include "viewer/window/uViewHandOff.h"
#include "viewer/window/uViewTrace.h"

namespace ostra {

void RetakeAssociationsIfLost(const QString &ownExeName)
{
    TrkQuickIni ini(GetSettingsFileName(), true);
    if (ini.ReadInteger("Common", "ValidJpg", 0) != 1) return;
    const QString opener = GetOpenCommandExe(QStringLiteral(".jpg")).toLower();
    // Positions count from 1; "less than 2" means absent or at the very start.
    const auto position = [&](const QString &what) {
        // indexOf gives -1 when the text is absent, so the position becomes 0. For example, the
        // opener "/usr/bin/ostraview" gives 10 for "ostra", so nothing is retaken.
        return what.isEmpty() ? 0 : opener.indexOf(what) + 1;
    };
    if (position(QStringLiteral("ostra")) < 2 && position(ownExeName.toLower()) < 2)
        SetFileAssociations(1);
}

bool HandOffToRunningViewer(const TStartupCommandLine &cmd)
{
    const WindowHandle running = FindWindowByClass(QString::fromLatin1(kMainWindowClass));
    if (running == 0) return false;
    // This check runs before the record is built, so an oversized name never reaches
    // EncodeHandOffRecord.
    if (!FitsRecordSlot(cmd.StartFileName) || !FitsRecordSlot(cmd.ConfigPath)) {
        ViewTrace(QStringLiteral("handoff-skipped-long-name"));
        return false;
    }
    THandOffRecord r;
    r.FileName = cmd.StartFileName;
    r.ConfigPath = cmd.ConfigPath;
    r.FromArchiver = cmd.FromArchiver;
    r.HostWindow = cmd.HostWindow;
    const auto answer = SendWindowMessage(running, WM_COPYDATA, running, kCopyDataHandOff,
                                          EncodeHandOffRecord(r), kHandOffTimeoutMs);
    // -999 in the trace marks that no answer came back.
    ViewTrace(QStringLiteral("handoff-sent %1").arg(answer ? *answer : -999));
    return answer && *answer == 1;
}

} // namespace ostra
