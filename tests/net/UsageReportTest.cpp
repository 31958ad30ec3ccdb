// The usage report against the scripted server, with test builds of the two sibling libraries
// placed where the report looks for them; one case per place where the report stops.
#include "ScriptedHttpServer.h"
#include "TestFiles.h"
#include "WindowTestUtil.h"
#include "codec/Md5Util.h"
#include "net/uThrMsg.h"
#include "settings/rkQuickIni.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>

namespace ostra::test {
namespace {

const QString kLibs = QStringLiteral(OSTRA_NETLIBS_DIR "/");

std::string DigestOf(const QString &file)
{
    Md5Digest d{};
    EXPECT_TRUE(Md5OfFile(file, d));
    const std::string twice = Md5ToHex(d) + Md5ToHex(d);
    return Md5ToHex(Md5OfBytes(twice.data(), twice.size()));
}

class UsageReport : public ::testing::Test {
protected:
    void SetUp() override
    {
        top_ = dir_.Path() + QStringLiteral("/top/");
        QDir().mkpath(top_ + "parent/prog");
        setup_.RoamingFolder = dir_.Path() + QStringLiteral("/config");
        setup_.ProgramPath = top_ + QStringLiteral("parent/prog/ostraview");
        setup_.UrlPrefix = server_.Url(QStringLiteral("/r?cid="));
        setup_.UrlMiddle = QStringLiteral("&ver=");
        setup_.ExpectedDigest = DigestOf(kLibs + "Corvoverify.so");
        setup_.TimeoutMs = 3000;
        server_.Add(Answer("HTTP/1.0 200 OK\r\n\r\nthanks"));
        PlaceLibrary("Corvoverify.so", top_);
        PlaceLibrary("Corvozipver.so", top_);
        loadLog_ = dir_.File(QStringLiteral("loads.log"));
        qputenv("OSTRA_TEST_LOADLOG", loadLog_.toUtf8());
        qputenv("OSTRA_TEST_CID", "client-1");
    }

    void TearDown() override
    {
        qunsetenv("OSTRA_TEST_LOADLOG");
        qunsetenv("OSTRA_TEST_CID");
    }

    void PlaceLibrary(const char *built, const QString &folder, const char *as = nullptr)
    {
        const QString target = folder + QString::fromUtf8(as ? as : built);
        QFile::remove(target);
        ASSERT_TRUE(QFile::copy(kLibs + built, target));
    }

    void WriteSiblingSettings(const QString &folder, const char *joinPlan)
    {
        QDir().mkpath(folder);
        TrkQuickIni ini(folder + QStringLiteral("Corvozip_config.ini"), false);
        ini.WriteString("General", joinPlan ? "JoinPlan" : "Other", joinPlan ? joinPlan : "x");
    }

    int Loads() const { return int(ReadAll(loadLog_).count("loaded")); }

    QByteArray RequestLine() const { return server_.RequestLines(0).value(0); }

    TempFolder dir_;
    QString top_, loadLog_;
    TScriptedHttpServer server_;
    TReportSetup setup_;
};

TEST_F(UsageReport, SendsIdentifierAndVersionWhenNoSettingsSayOtherwise)
{
    const TReportResult r = RunUsageReport(setup_);
    EXPECT_EQ(r.Outcome, roSent);
    EXPECT_EQ(r.Library, top_ + "Corvoverify.so");
    EXPECT_EQ(r.Error, QString());
    EXPECT_EQ(RequestLine(), QByteArray("GET /r?cid=client-1&ver=3.1.4.15 HTTP/1.0"));
    EXPECT_EQ(Loads(), 1);
}

TEST_F(UsageReport, JoinPlanDecides)
{
    const QString folder = setup_.RoamingFolder + QStringLiteral("/Corvozip/");
    struct Case {
        const char *JoinPlan; // null: the file has no such key
        TReportOutcome Outcome;
    };
    const Case cases[] = {{"0", roNotJoined}, {nullptr, roNotJoined}, {"2", roNotJoined}, {"1", roSent}};
    int requests = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.JoinPlan ? c.JoinPlan : "missing");
        QFile::remove(folder + "Corvozip_config.ini");
        WriteSiblingSettings(folder, c.JoinPlan);
        EXPECT_EQ(RunUsageReport(setup_).Outcome, c.Outcome);
        if (c.Outcome == roSent) ++requests;
        EXPECT_EQ(server_.Requests().size(), requests);
        EXPECT_EQ(Loads(), requests);
    }
}

TEST_F(UsageReport, SettingsInTheOlderApplicationDataFolderCount)
{
    setup_.RoamingFolder = dir_.Path() + QStringLiteral("/home/AppData/Roaming");
    EXPECT_EQ(SiblingSettingsFolder(setup_.RoamingFolder), dir_.Path() + "/home/Application Data/Corvozip/");
    WriteSiblingSettings(dir_.Path() + QStringLiteral("/home/Application Data/Corvozip/"), "0");
    EXPECT_EQ(RunUsageReport(setup_).Outcome, roNotJoined);
    // In the newer folder it wins over the older one.
    WriteSiblingSettings(setup_.RoamingFolder + QStringLiteral("/Corvozip/"), "1");
    EXPECT_EQ(SiblingSettingsFolder(setup_.RoamingFolder), setup_.RoamingFolder + "/Corvozip/");
    EXPECT_EQ(RunUsageReport(setup_).Outcome, roSent);
}

TEST_F(UsageReport, ALibraryOfAnotherBuildIsNeverLoaded)
{
    setup_.ExpectedDigest = "8638A271F746BDD4FD57670AB27FCBD0";
    EXPECT_EQ(RunUsageReport(setup_).Outcome, roDigestMismatch);
    EXPECT_EQ(Loads(), 0);
    EXPECT_TRUE(server_.Requests().isEmpty());
}

TEST_F(UsageReport, LibraryBesideTheProgramWhenNotTwoLevelsUp)
{
    QFile::remove(top_ + "Corvoverify.so");
    EXPECT_EQ(RunUsageReport(setup_).Outcome, roNoLibrary);
    PlaceLibrary("Corvoverify.so", top_ + "parent/prog/");
    PlaceLibrary("Corvozipver.so", top_ + "parent/prog/");
    const TReportResult r = RunUsageReport(setup_);
    EXPECT_EQ(r.Outcome, roSent);
    EXPECT_EQ(r.Library, top_ + "parent/prog/Corvoverify.so");
}

TEST_F(UsageReport, StopsWithoutExportOrIdentifier)
{
    EXPECT_EQ(VerifyLibraryPath(setup_.ProgramPath), top_ + "Corvoverify.so");
    PlaceLibrary("Corvoverify_noexport.so", top_, "Corvoverify.so");
    setup_.ExpectedDigest = DigestOf(top_ + "Corvoverify.so");
    EXPECT_EQ(RunUsageReport(setup_).Outcome, roLoadFailed);

    PlaceLibrary("Corvoverify.so", top_);
    setup_.ExpectedDigest = DigestOf(top_ + "Corvoverify.so");
    qputenv("OSTRA_TEST_CID", "");
    EXPECT_EQ(RunUsageReport(setup_).Outcome, roEmptyId);
    EXPECT_TRUE(server_.Requests().isEmpty());
}

TEST_F(UsageReport, IdentifierIsUsedWholeAndEscaped)
{
    const QByteArray full(100, 'Z');
    qputenv("OSTRA_TEST_CID", full);
    EXPECT_EQ(RunUsageReport(setup_).Outcome, roSent);
    EXPECT_EQ(RequestLine(), "GET /r?cid=" + full + "&ver=3.1.4.15 HTTP/1.0");

    qputenv("OSTRA_TEST_CID", "a b\r\nX: 1&");
    EXPECT_EQ(RunUsageReport(setup_).Outcome, roSent);
    EXPECT_EQ(server_.RequestLines(1), (QList<QByteArray>{"GET /r?cid=a%20b%0D%0AX%3A%201%26&ver=3.1.4.15 HTTP/1.0",
                                                          "Host: 127.0.0.1"}));
}

TEST_F(UsageReport, WithoutVersionLibraryTheAddressEndsAfterTheMiddle)
{
    QFile::remove(top_ + "Corvozipver.so");
    EXPECT_EQ(RunUsageReport(setup_).Outcome, roSent);
    EXPECT_EQ(RequestLine(), QByteArray("GET /r?cid=client-1&ver= HTTP/1.0"));
}

TEST_F(UsageReport, NoEndpointMeansNothingIsLoadedOrSent)
{
    setup_.UrlPrefix.clear();
    EXPECT_EQ(RunUsageReport(setup_).Outcome, roNoEndpoint);
    EXPECT_EQ(Loads(), 0);
    EXPECT_TRUE(server_.Requests().isEmpty());
    // This build has no endpoint of its own, so the program starts no report at all.
    if (DefaultReportSetup().UrlPrefix.isEmpty()) EXPECT_EQ(TThrMsg::StartReport(), nullptr);
}

TEST_F(UsageReport, ServerErrorsAreSwallowed)
{
    TScriptedHttpServer failing;
    failing.Add(Answer("HTTP/1.0 503 Service Unavailable\r\n\r\n"));
    setup_.UrlPrefix = failing.Url(QStringLiteral("/r?cid="));
    const TReportResult r = RunUsageReport(setup_);
    EXPECT_EQ(r.Outcome, roSent);
    EXPECT_EQ(r.Error, QStringLiteral("Service Unavailable"));
}

TEST_F(UsageReport, RunsOnItsOwnThread)
{
    TThrMsg thread(setup_);
    ASSERT_TRUE(WaitUntil([&] { return thread.isFinished(); }, 10000));
    EXPECT_EQ(thread.Result().Outcome, roSent);
    EXPECT_EQ(RequestLine(), QByteArray("GET /r?cid=client-1&ver=3.1.4.15 HTTP/1.0"));
}

TEST_F(UsageReport, EndingTheThreadCutsAWaitingRequestShort)
{
    TScriptedHttpServer silent;
    silent.Add(TScript{{}, false});
    setup_.UrlPrefix = silent.Url(QStringLiteral("/r?cid="));
    setup_.TimeoutMs = 20000;
    auto thread = std::make_unique<TThrMsg>(setup_);
    ASSERT_TRUE(WaitUntil([&] { return silent.Requests().size() == 1 && !silent.Requests()[0].isEmpty(); }, 10000));
    QElapsedTimer t;
    t.start();
    thread.reset();
    EXPECT_LT(t.elapsed(), 2000);
}

} // namespace
} // namespace ostra::test
