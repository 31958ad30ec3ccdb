// Program entry of ostraview: command line, hand-off to a running viewer, or a window of its own.
#include "app/QuitSignals.h"
#include "app/StartupCommandLine.h"
#include "app/StartupHandOff.h"
#include "app/StartupUninstall.h"
#include "codec/uOstraLoadImageDll.h"
#include "common/AppGlobals.h"
#include "common/BuildKind.h"
#include "common/DarkLook.h"
#include "common/uQuellMirelLib.h"
#include "net/uThrMsg.h"
#include "net/SystemProxy.h"
#include "net/uTips.h"
#include "platform/RegistryStore.h"
#include "platform/FileName.h"
#include "shell/uFileAssociation.h"
#include "viewer/window/uView.h"
#include "viewer/window/uViewTrace.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <unistd.h>

namespace {

const QString kDisplayName = QStringLiteral("Ostra看图");

// The process ends by terminating itself once everything is saved, never by unwinding: threads
// and libraries still around must not run their teardown.
[[noreturn]] void EndProcess()
{
    std::fflush(nullptr);
    ostra::KillProcess(::getpid());
    ::_exit(0);
}

} // namespace

int main(int argc, char **argv)
{
    using namespace ostra;

    // The parameters as given, before Qt takes out the options it knows. Names are bytes: each
    // survives as it is, valid UTF-8 or not.
    QStringList params;
    for (int i = 1; i < argc; ++i) params << NameFromBytes(argv[i]);

    // Before any window or display: answers on a machine without one.
    if (params.contains(QStringLiteral("--version"))) {
        std::printf("%s\n", VersionLine().toUtf8().constData());
        return 0;
    }

    // "/uninstall" needs no display: it runs before the window system is opened.
    if (ParseStartupCommandLine(params).Uninstall) return RunUninstall(argc, argv);

    // 1.
    QApplication app(argc, argv);
    ApplyDarkLook(app);
    InstallQuitSignals();
    // Qt's own dialogs (file dialogs, standard buttons) speak the interface's language.
    QTranslator qtChinese;
    if (qtChinese.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtChinese);

    // 2, 3.
    TStartupCommandLine cmd = ParseStartupCommandLine(params);
    // A name relative to this process's folder means nothing to a viewer running elsewhere.
    if (!cmd.Uninstall && !cmd.StartFileName.isEmpty() && QDir::isRelativePath(cmd.StartFileName))
        cmd.StartFileName = QDir::current().absoluteFilePath(cmd.StartFileName);
    StartupState &st = Startup();
    st.StartFileName = cmd.StartFileName;
    st.HostWindow = cmd.HostWindow;
    st.ConfigPath = cmd.ConfigPath;
    st.FromArchiver = cmd.FromArchiver;
    if (cmd.FromArchiver == 1) st.HostGone = false;

    // 4.
    RetakeAssociationsIfLost(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget().section(QLatin1Char('/'), -1));

    // 5.
    if (HandOffToRunningViewer(cmd)) EndProcess();

    // 6. No application display name: Qt would append it to every window's title.
    QGuiApplication::setDesktopFileName(QStringLiteral("net.corvozip.ostraview"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("net.corvozip.ostraview"),
                                                 QIcon(QStringLiteral(":/icons/net.corvozip.ostraview.svg"))));

    // 7.
    auto *view = new TfmView;
    view->SetTipsWindow(std::make_unique<TTips>(view, GetSettingsFileName()));
    // The report's proxy: the registry store's Internet settings, else http_proxy. Read on the
    // report's thread from a fresh store object, so nothing is shared.
    SetProxySource([] {
        TRegistryStore store;
        TProxyValues values;
        if (!store.Load(GetAppDataFolder() + QStringLiteral("registry.txt"))) return values;
        const QString key = QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings");
        bool ok = false;
        const int enable = store.ReadString(key, QStringLiteral("ProxyEnable")).toInt(&ok);
        if (store.HasValue(key, QStringLiteral("ProxyEnable")) && ok) values.ProxyEnable = enable;
        if (store.HasValue(key, QStringLiteral("ProxyServer")))
            values.ProxyServer = store.ReadString(key, QStringLiteral("ProxyServer"));
        return values;
    });
    const auto report = TThrMsg::StartReport(); // the one usage report of this run, when the build has an endpoint

    // 8.
    if (LoadOstraImageDll(view)) {
        ConnectQuitSignals(view, [view] {
            ViewTrace(QStringLiteral("signal"));
            view->close();
        });
        view->show();
        app.exec();
    } else {
        ViewTrace(QStringLiteral("codec-failed ") + OstraImageDllError());
        // A signal while the message shows closes it; the settings are saved all the same.
        ConnectQuitSignals(&app, [] { QApplication::closeAllWindows(); });
        ShowInfo(QStringLiteral("无法加载图片库，请检查") + kDisplayName + QStringLiteral("是否正确安装？"));
    }

    // 9.
    try {
        view->SaveWindowSettings();
        view->ReleaseResources();
        FreeOstraImageDll();
    } catch (...) {
    }
    ViewTrace(QStringLiteral("saved"));

    // 10.
    EndProcess();
}
