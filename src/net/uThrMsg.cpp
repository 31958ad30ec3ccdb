// The message thread: one usage report per run, on a thread of its own with its own event loop.
#include "net/uThrMsg.h"

#include "codec/Md5Util.h"
#include "common/uQuellFileLib.h"
#include "common/uQuellMirelLib.h"
#include "net/uQuellHttpGet.h"
#include "settings/rkQuickIni.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#ifndef OSTRA_REPORT_URL
#define OSTRA_REPORT_URL ""
#endif
#ifndef OSTRA_REPORT_LIBRARY_DIGEST
#define OSTRA_REPORT_LIBRARY_DIGEST ""
#endif

namespace ostra {

namespace {

const QString kVerifyLibrary = QStringLiteral("Corvoverify.so");
const QString kVersionLibrary = QStringLiteral("Corvozipver.so");
const QString kSiblingSettings = QStringLiteral("Corvozip_config.ini");
constexpr int kIdCapacity = 100;

// GetCIDW(buffer, capacity): writes the identifier as UTF-16 into buffer.
using TGetCIDW = int (*)(char16_t *buffer, int capacity);

// Keeps the trailing slash: "/opt/a/b" gives "/opt/a/"; a path without a slash gives an empty
// folder.
QString FolderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash >= 0 ? path.left(slash + 1) : QString();
}

bool FileExists(const QString &path) { return QFileInfo(path).isFile(); }

// The library's bytes in an anonymous file: the digest is taken of exactly what is then loaded,
// so the file cannot be swapped between the check and the load.
class TSealedCopy {
public:
    // On any failure fd_ ends as -1, so Valid() is the only sign of success, and a read or write
    // error drops the whole copy rather than keeping part of it.
    explicit TSealedCopy(const QString &path)
    {
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly)) return;
        // The name is only a label; the file lives in memory and disappears when the last
        // descriptor closes, and MFD_CLOEXEC keeps it out of started programs.
        fd_ = ::memfd_create("Corvoverify", MFD_CLOEXEC);
        if (fd_ < 0) return;
        QFile out;
        // DontCloseHandle keeps fd_ open after out closes, because the copy is read again through
        // Path().
        if (!out.open(fd_, QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) {
            Drop();
            return;
        }
        while (!in.atEnd()) {
            const QByteArray block = in.read(1 << 16);
            if (block.isEmpty() || out.write(block) != block.size()) {
                Drop();
                return;
            }
        }
        out.close();
    }
    ~TSealedCopy() { Drop(); }
    TSealedCopy(const TSealedCopy &) = delete;
    TSealedCopy &operator=(const TSealedCopy &) = delete;

    bool Valid() const { return fd_ >= 0; }
    // Both the digest check and dlopen reach the copy by this /proc path; it is usable only while
    // this object lives.
    QString Path() const { return QStringLiteral("/proc/self/fd/%1").arg(fd_); }

private:
    void Drop()
    {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    int fd_ = -1;
};

QString ReadClientId(const QString &libraryPath, bool &loaded)
{
    loaded = false;
    // RTLD_NOW resolves every symbol at load, so missing dependencies fail here; RTLD_LOCAL keeps
    // the library's symbols out of the global scope.
    void *library = ::dlopen(QFile::encodeName(libraryPath).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!library) return {};
    auto getCid = reinterpret_cast<TGetCIDW>(::dlsym(library, "GetCIDW"));
    QString id;
    // loaded is true only when GetCIDW is found, so a library without it counts as a load failure,
    // while an empty identifier is told apart by the caller.
    if (getCid) {
        loaded = true;
        char16_t buffer[kIdCapacity] = {};
        // The buffer is zeroed first, so the text ends at its first zero, or after all 100 units
        // when there is none.
        getCid(buffer, kIdCapacity);
        int length = 0;
        while (length < kIdCapacity && buffer[length] != 0) ++length;
        id = QString::fromUtf16(buffer, length);
    }
    ::dlclose(library);
    return id;
}

} // namespace

// The program path is the target of the /proc/self/exe link; the URL prefix and the expected
// digest come from build macros, and an empty prefix turns the report off in StartReport and
// RunUsageReport.
TReportSetup DefaultReportSetup()
{
    TReportSetup s;
    s.RoamingFolder = RoamingFolderFromEnvironment();
    s.ProgramPath = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    s.UrlPrefix = QString::fromUtf8(OSTRA_REPORT_URL);
    s.UrlMiddle = QStringLiteral("&ver=");
    s.ExpectedDigest = OSTRA_REPORT_LIBRARY_DIGEST;
    return s;
}

// Trailing slashes are trimmed, so "/home/u/" and "/home/u" both give "/home/u/Corvozip/". Without
// the settings file there and with "/AppData" in the path, the folder becomes "Application
// Data/Corvozip/" beside it, whether or not that one exists.
QString SiblingSettingsFolder(const QString &roamingFolder)
{
    QString root = roamingFolder;
    while (root.endsWith(QLatin1Char('/'))) root.chop(1);
    QString folder = root + QStringLiteral("/Corvozip/");
    if (!FileExists(folder + kSiblingSettings)) {
        const qsizetype at = folder.indexOf(QLatin1String("/AppData"));
        if (at >= 0) folder = folder.left(at + 1) + QStringLiteral("Application Data/Corvozip/");
    }
    return folder;
}

QString VerifyLibraryPath(const QString &programPath)
{
    const QString programFolder = FolderOf(programPath);
    // Without the file name and the program's folder, the folder part of what remains.
    QString up = programFolder;
    up.chop(1);
    up = FolderOf(up);
    up.chop(1);
    up = FolderOf(up);
    const QString above = up + kVerifyLibrary;
    if (!up.isEmpty() && FileExists(above)) return above;
    return programFolder + kVerifyLibrary;
}

// The body collects in a memory buffer owned here, and the result is the trimmed body text or
// empty.
QString FetchURL(const QString &url, int timeoutMs, QString *error)
{
    QBuffer body;
    body.open(QIODevice::ReadWrite);
    TQuellHttp http;
    http.URL = url;
    http.RcvdStream = &body;
    http.TimeoutMs = timeoutMs;
    try {
        return http.Get();
    } catch (const std::exception &e) {
        // The report is best effort: a failure changes nothing for the user.
        if (error) *error = QString::fromUtf8(e.what());
    }
    return {};
}

TReportResult RunUsageReport(const TReportSetup &setup)
{
    TReportResult r;
    if (setup.UrlPrefix.isEmpty()) return r;

    const QString folder = SiblingSettingsFolder(setup.RoamingFolder);
    // Without a settings file participation counts as 1; a file without a JoinPlan value gives 0,
    // and any value but 1 ends the run.
    int join = 1;
    if (FileExists(folder + kSiblingSettings)) {
        const TrkQuickIni ini(folder + kSiblingSettings, false);
        join = ini.ReadInteger("General", "JoinPlan", 0);
    }
    if (join != 1) {
        r.Outcome = roNotJoined;
        return r;
    }

    // Each check below ends the run with its own Outcome, so the result names the step that
    // stopped it.
    r.Library = VerifyLibraryPath(setup.ProgramPath);
    if (!FileExists(r.Library)) {
        r.Outcome = roNoLibrary;
        return r;
    }
    const TSealedCopy sealed(r.Library);
    if (!sealed.Valid() || !CheckFileDigest(sealed.Path(), setup.ExpectedDigest)) {
        r.Outcome = roDigestMismatch;
        return r;
    }
    bool loaded = false;
    const QString id = ReadClientId(sealed.Path(), loaded);
    if (!loaded) {
        r.Outcome = roLoadFailed;
        return r;
    }
    if (id.isEmpty()) {
        r.Outcome = roEmptyId;
        return r;
    }
    // The version is read from the version library in the same folder as the verify library.
    const QString version = QString::fromStdString(GetFileVersionText(FolderOf(r.Library) + kVersionLibrary));
    // The identifier is the library's text: escaped so it stays one part of one request line.
    r.Url = setup.UrlPrefix + QString::fromLatin1(QUrl::toPercentEncoding(id)) + setup.UrlMiddle + version;
    // roSent is set before the request, so it means a request was attempted; r.Error holds the
    // failure text, if any.
    r.Outcome = roSent;
    FetchURL(r.Url, setup.TimeoutMs, &r.Error);
    return r;
}

TThrMsg::TThrMsg(TReportSetup setup, QObject *parent) : QThread(parent), setup_(std::move(setup))
{
    setObjectName(QStringLiteral("TThrMsg"));
    // The thread starts in the constructor, so setup_ is complete before run can read it.
    start(QThread::LowPriority);
}

TThrMsg::~TThrMsg()
{
    requestInterruption();
    // The destructor blocks until run has returned, which can take up to the request time-out.
    wait();
}

void TThrMsg::run() { result_ = RunUsageReport(setup_); }

std::unique_ptr<TThrMsg> TThrMsg::StartReport()
{
    TReportSetup setup = DefaultReportSetup();
    // Without a URL prefix no object and no thread are created.
    if (setup.UrlPrefix.isEmpty()) return nullptr;
    return std::make_unique<TThrMsg>(std::move(setup));
}

} // namespace ostra
