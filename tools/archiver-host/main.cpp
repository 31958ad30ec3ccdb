// archiver_host: plays the archiver side of list mode for tests and manual trials.
//
// It registers a window endpoint, unpacks the start picture into the archive folder, writes a
// list file, and starts the viewer with "/config <list>" or "/h <handle>" and "/fromCorvozip".
// Kind-1 requests are answered at once and the picture is copied into the archive folder a
// little later (through a temporary name, so the viewer never sees half a file); kind-2
// requests are logged and answered. Lines on standard input steer it:
//   close   send the viewer the close command
//   suspend send the running slideshow the suspend message (0x57A)
//   resume  send the running slideshow the resume message (0xA07)
//   vanish  end at once without unregistering (as a crashed host would)
//   quit    end normally
// Every event is written to the log file as one line.
#include "platform/WindowEndpoint.h"
#include "viewer/window/uViewHandOff.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <sys/prctl.h>
#include <unistd.h>

using namespace ostra;

namespace {

constexpr char kHostClass[] = "OstraTestArchiverHost";
constexpr char kViewerClass[] = "OstraMirelCorvoYS.UnicodeClass";
constexpr char kSlideShowClass[] = "OstraSlideCorvo";
constexpr uint32_t kSlideSuspend = 0x57A;
constexpr uint32_t kSlideResume = 0xA07;

struct THost {
    QString Archive; // with a trailing "/"
    QString Source;  // with a trailing "/"
    QStringList Files;
    int Current = 0;
    int DelayMs = 100;
    int Answer = 1;
    int VanishAfter = -1; // fetch requests answered before the host disappears
    bool Unpack = true;
    QString LogPath;
    WindowHandle Viewer = 0;
    int FetchCount = 0;
    TWindowEndpoint *Endpoint = nullptr;

    void Log(const QString &line) const
    {
        std::printf("%s\n", line.toUtf8().constData());
        std::fflush(stdout);
        if (LogPath.isEmpty()) return;
        QFile f(LogPath);
        if (f.open(QIODevice::Append)) f.write(line.toUtf8() + '\n');
    }

    bool UnpackNow(const QString &name) const
    {
        const QString target = Archive + name;
        QDir().mkpath(QFileInfo(target).absolutePath());
        const QString temp = target + QStringLiteral(".part");
        QFile::remove(temp);
        if (!QFile::copy(Source + name, temp)) return false;
        QFile::remove(target);
        return QFile::rename(temp, target);
    }

    void UnpackLater(const QString &name) const
    {
        QTimer::singleShot(DelayMs, [this, name] {
            Log(QStringLiteral("unpacked %1 %2").arg(name).arg(UnpackNow(name) ? 1 : 0));
        });
    }

    int32_t OnMessage(const EndpointMessage &m)
    {
        if (m.Msg != WM_COPYDATA) return 0;
        if (m.WParam != 0) Viewer = m.WParam;
        const auto r = DecodeHostRequest(m.Data);
        if (!r) {
            Log(QStringLiteral("bad-request %1 %2").arg(m.DataKind).arg(m.Data.size()));
            return 0;
        }
        Log(QStringLiteral("request %1 %2 %3").arg(m.DataKind).arg(r->Index).arg(r->FileName));
        if (m.DataKind == 1 && r->Index >= 0 && r->Index < Files.size()) {
            ++FetchCount;
            if (Unpack && Answer != 0) UnpackLater(Files.at(r->Index));
            if (VanishAfter >= 0 && FetchCount >= VanishAfter) {
                // Answer this one, then disappear before the next.
                QTimer::singleShot(0, [this] { Vanish(); });
            }
        }
        return Answer;
    }

    void SendClose()
    {
        WindowHandle target = Viewer ? Viewer : FindWindowByClass(QString::fromLatin1(kViewerClass));
        const auto answer = SendWindowMessage(target, WM_COPYDATA, Endpoint->Handle(), 1,
                                              EncodeHostCloseCommand(), 5000);
        Log(QStringLiteral("close-sent %1 %2").arg(target).arg(answer ? *answer : -999));
    }

    // The slideshow is found by its class alone: any program may pause and resume it.
    void SendToSlideShow(uint32_t msg, const char *what)
    {
        const WindowHandle target = FindWindowByClass(QString::fromLatin1(kSlideShowClass));
        const auto answer = target ? SendWindowMessage(target, msg, Endpoint->Handle(), 0, {}, 5000) : std::nullopt;
        Log(QStringLiteral("%1-sent %2 %3").arg(QLatin1String(what)).arg(target).arg(answer ? *answer : -999));
    }

    [[noreturn]] void Vanish() const
    {
        Log(QStringLiteral("vanished"));
        std::fflush(nullptr);
        ::_exit(0); // the socket file stays behind, as after a crash
    }
};

QString WithSlash(const QString &s) { return s.endsWith(QLatin1Char('/')) ? s : s + QLatin1Char('/'); }

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.addHelpOption();
    const QCommandLineOption optArchive("archive", "folder the pictures are unpacked into", "dir");
    const QCommandLineOption optSource("source", "folder holding the original pictures", "dir");
    const QCommandLineOption optFiles("files", "picture names, separated by '|'", "names");
    const QCommandLineOption optCurrent("current", "index of the start picture", "n", "0");
    const QCommandLineOption optViewer("viewer", "viewer program to start", "exe");
    const QCommandLineOption optMode("mode", "config (list file) or handle (/h)", "mode", "config");
    const QCommandLineOption optList("list-file", "where the list file is written", "path");
    const QCommandLineOption optSplit("split-from", "pass /fromCorvozip split over two parameters");
    const QCommandLineOption optDelay("delay", "milliseconds before a requested picture appears", "ms", "100");
    const QCommandLineOption optAnswer("answer", "answer to requests (0 refuses)", "n", "1");
    const QCommandLineOption optVanish("vanish-after", "disappear after this many fetch requests", "n", "-1");
    const QCommandLineOption optNoUnpack("no-unpack", "answer requests but never unpack");
    const QCommandLineOption optLog("log", "log file", "path");
    const QCommandLineOption optLifetime("lifetime", "end after this many seconds", "s", "120");
    p.addOptions({optArchive, optSource, optFiles, optCurrent, optViewer, optMode, optList, optSplit,
                  optDelay, optAnswer, optVanish, optNoUnpack, optLog, optLifetime});
    p.process(app);

    THost host;
    host.Archive = WithSlash(p.value(optArchive));
    host.Source = WithSlash(p.value(optSource));
    host.Files = p.value(optFiles).split(QLatin1Char('|'), Qt::SkipEmptyParts);
    host.Current = p.value(optCurrent).toInt();
    host.DelayMs = p.value(optDelay).toInt();
    host.Answer = p.value(optAnswer).toInt();
    host.VanishAfter = p.value(optVanish).toInt();
    host.Unpack = !p.isSet(optNoUnpack);
    host.LogPath = p.value(optLog);
    if (p.value(optArchive).isEmpty()) {
        std::fprintf(stderr, "archiver_host: --archive is required\n");
        return 2;
    }
    QDir().mkpath(host.Archive);

    TWindowEndpoint endpoint;
    host.Endpoint = &endpoint;
    if (!endpoint.Register(QString::fromLatin1(kHostClass),
                           [&host](const EndpointMessage &m) { return host.OnMessage(m); })) {
        std::fprintf(stderr, "archiver_host: cannot register a window endpoint\n");
        return 3;
    }
    host.Log(QStringLiteral("handle %1").arg(endpoint.Handle()));

    QTimer::singleShot(p.value(optLifetime).toInt() * 1000, &app, [&] {
        host.Log(QStringLiteral("lifetime-over"));
        app.exit(4);
    });

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buf[256];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
            input.setEnabled(false);
            return;
        }
        for (const QByteArray &raw : QByteArray(buf, static_cast<int>(n)).split('\n')) {
            const QByteArray cmd = raw.trimmed();
            if (cmd == "close") host.SendClose();
            else if (cmd == "suspend") host.SendToSlideShow(kSlideSuspend, "suspend");
            else if (cmd == "resume") host.SendToSlideShow(kSlideResume, "resume");
            else if (cmd == "vanish") host.Vanish();
            else if (cmd == "quit") app.quit();
        }
    });

    QProcess viewer;
    if (p.isSet(optViewer) && !host.Files.isEmpty()) {
        const int current = qBound(0, host.Current, static_cast<int>(host.Files.size() - 1));
        const QString start = host.Files.at(current);
        if (!host.UnpackNow(start)) host.Log(QStringLiteral("unpack-failed %1").arg(start));
        QStringList args{host.Archive + start};
        if (p.value(optMode) == QLatin1String("handle")) {
            args << QStringLiteral("/h") << QString::number(endpoint.Handle());
        } else {
            const QString listPath = p.isSet(optList) ? p.value(optList) : host.Archive + QStringLiteral("../list.txt");
            QFile list(listPath);
            if (!list.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                host.Log(QStringLiteral("list-failed %1").arg(listPath));
                return 5;
            }
            QByteArray text = "[archive]\r\nname=test\r\n[files]\r\n";
            for (const QString &f : host.Files) text += f.toUtf8() + "\r\n";
            text += "[param]\r\ncurrent=" + QByteArray::number(current) + "\r\nhandle="
                    + QByteArray::number(endpoint.Handle()) + "\r\n";
            list.write(text);
            list.close();
            args << QStringLiteral("/config") << listPath;
        }
        if (p.isSet(optSplit)) args << QStringLiteral("/from") << QStringLiteral("Corvozip");
        else args << QStringLiteral("/fromCorvozip");

        viewer.setProcessChannelMode(QProcess::ForwardedChannels);
        // A host that is killed takes its viewer along, as closing an archiver does.
        viewer.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        QObject::connect(&viewer, &QProcess::finished, &app, [&](int code, QProcess::ExitStatus status) {
            host.Log(QStringLiteral("viewer-exit %1 %2").arg(code).arg(status == QProcess::NormalExit ? "normal" : "crash"));
            app.quit();
        });
        viewer.start(p.value(optViewer), args);
        if (!viewer.waitForStarted(10000)) {
            host.Log(QStringLiteral("viewer-failed"));
            return 6;
        }
        host.Log(QStringLiteral("viewer-started %1").arg(args.join(QLatin1Char(' '))));
    }

    const int rc = app.exec();
    if (viewer.state() != QProcess::NotRunning) {
        viewer.terminate();
        viewer.waitForFinished(5000);
    }
    return rc;
}
