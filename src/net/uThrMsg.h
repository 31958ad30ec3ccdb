// TThrMsg: once per run, reports the client identifier of the sibling archiver's verify library
// and the version of its version library to the usage service with one HTTP GET, unless the
// archiver's settings say the user does not take part. The answer is read and dropped.
#pragma once

#include <QString>
#include <QThread>
#include <functional>
#include <memory>
#include <string>

namespace ostra {

struct TReportSetup {
    QString RoamingFolder;      // the user's configuration folder, as $XDG_CONFIG_HOME
    QString ProgramPath;        // the program's own file
    QString UrlPrefix;          // the service endpoint; empty: nothing is ever sent
    QString UrlMiddle;          // between the identifier and the version
    std::string ExpectedDigest; // CheckFileDigest value of the verify library
    int TimeoutMs = 20000;
};

// The build's endpoint and digest, the environment's folders and this program's path.
TReportSetup DefaultReportSetup();

// Where a report run stopped.
enum TReportOutcome {
    roNoEndpoint,     // no service endpoint in this build
    roNotJoined,      // "JoinPlan" is not 1
    roNoLibrary,      // no verify library in either folder
    roDigestMismatch, // the library is not the expected build; it is not loaded
    roLoadFailed,     // it cannot be loaded or has no GetCIDW
    roEmptyId,        // GetCIDW gave no identifier
    roSent,           // the request was made (its answer and errors are dropped)
};

struct TReportResult {
    TReportOutcome Outcome = roNoEndpoint;
    QString Library; // the verify library looked at
    QString Url;     // the request made
    QString Error;   // why the request failed, when it did
};

// The sibling archiver's settings folder, with a trailing "/".
QString SiblingSettingsFolder(const QString &roamingFolder);
// The verify library: two levels above the program's folder, else in the program's folder.
QString VerifyLibraryPath(const QString &programPath);
// The usage report itself, on the calling thread (whose events it runs while it waits).
TReportResult RunUsageReport(const TReportSetup &setup);
// GET of url; the body text, or empty after any failure, whose text goes to *error.
QString FetchURL(const QString &url, int timeoutMs = 20000, QString *error = nullptr);

class TThrMsg : public QThread {
    Q_OBJECT
public:
    // Starts at once. Destroying it asks a running request to give up and waits for the end.
    explicit TThrMsg(TReportSetup setup, QObject *parent = nullptr);
    ~TThrMsg() override;
    // Read after finished().
    const TReportResult &Result() const { return result_; }

    // The one report of a run, unless the build has no endpoint (then nothing starts).
    static std::unique_ptr<TThrMsg> StartReport();

protected:
    void run() override;

private:
    TReportSetup setup_;
    TReportResult result_;
};

} // namespace ostra
