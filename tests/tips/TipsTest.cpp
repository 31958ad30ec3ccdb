// The one-time hint: when it appears, that it appears once per settings file, where it sits, and
// who closes it; first against a plain window, then over the real main window in list mode.
#include "../mainwindow/ViewerFixture.h"
#include "common/AppGlobals.h"
#include "net/uTips.h"
#include "settings/rkQuickIni.h"
#include "viewer/input/uViewInput.h"

#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTimer>

namespace ostra::test {
namespace {

TEST(TipsPosition, CentredOnTheWindowBottomAtItsMiddle)
{
    EXPECT_EQ(TipsPosition(QRect(100, 50, 900, 640), QSize(385, 44)), QPoint(357, 326));
    // Halvings round toward zero, also when the window is narrower than the hint.
    EXPECT_EQ(TipsPosition(QRect(0, 0, 300, 101), QSize(385, 44)), QPoint(-42, 6));
    EXPECT_EQ(TipsPosition(QRect(-500, -300, 400, 200), QSize(385, 44)), QPoint(-493, -244));
}

TEST(TipsOutline, RoundedFromTheSecondPixel)
{
    const QRegion r = TipsOutline(QSize(385, 44));
    EXPECT_EQ(r.boundingRect(), QRect(1, 1, 384, 43));
    EXPECT_FALSE(r.contains(QPoint(1, 1)));   // the corner is cut
    EXPECT_TRUE(r.contains(QPoint(3, 1)));
    EXPECT_TRUE(r.contains(QPoint(200, 22)));
    EXPECT_FALSE(r.contains(QPoint(384, 43)));
}

class TipsOverAWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        Startup() = StartupState{};
        settings_ = dir_.File(QStringLiteral("settings.ini"));
        main_.setGeometry(200, 150, 800, 600);
        main_.show();
    }
    void TearDown() override { Startup() = StartupState{}; }

    bool HideTips() const { return TrkQuickIni(settings_, true).ReadBool("Common", "HideTips", false); }

    TempFolder dir_;
    QString settings_;
    QWidget main_;
    const QStringList two_{QStringLiteral("a.jpg"), QStringLiteral("b.jpg")};
};

TEST_F(TipsOverAWindow, NeverOutsideListModeOrForOnePicture)
{
    TTips tips(&main_, settings_);
    tips.ShowTipsOnce(two_); // not list mode
    Startup().ConfigPath = dir_.File(QStringLiteral("list.txt"));
    tips.ShowTipsOnce({QStringLiteral("only.jpg")});
    EXPECT_EQ(tips.Tips(), nullptr);
    EXPECT_FALSE(tips.TipsOffered());
    EXPECT_FALSE(QFile::exists(settings_)); // "HideTips" not touched
}

TEST_F(TipsOverAWindow, ShownOnceWithHideTipsWrittenFirst)
{
    Startup().ConfigPath = dir_.File(QStringLiteral("list.txt"));
    {
        TTips tips(&main_, settings_);
        tips.ShowTipsOnce(two_);
        TfmTips *form = tips.Tips();
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(HideTips());
        EXPECT_TRUE(form->isVisible());
        EXPECT_FALSE(form->isEnabled());
        EXPECT_EQ(form->size(), QSize(385, 44));
        EXPECT_EQ(form->pos(), TipsPosition(main_.frameGeometry(), QSize(385, 44)));
        EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_NEAR(form->windowOpacity(), 200 / 255.0, 0.01);
        EXPECT_TRUE(form->TntLabel1->text().endsWith(QStringLiteral("可以支持连续看图了，马上点击下一张看看吧")));
        EXPECT_EQ(form->TntLabel1->geometry(), QRect(27, 14, 332, 17));
        EXPECT_TRUE(form->Timer1->isActive());
        EXPECT_EQ(form->Timer1->interval(), 5000);

        // A second list in the same run shows nothing new, even once the first hint is gone.
        tips.CloseTips();
        EXPECT_EQ(tips.Tips(), nullptr);
        tips.ShowTipsOnce(two_);
        EXPECT_EQ(tips.Tips(), nullptr);
    }
    // A later run with the same settings file does not show it either.
    TTips later(&main_, settings_);
    later.ShowTipsOnce(two_);
    EXPECT_TRUE(later.TipsOffered());
    EXPECT_EQ(later.Tips(), nullptr);
}

TEST_F(TipsOverAWindow, FollowsTheWindowAndGoesByItsTimer)
{
    Startup().ConfigPath = dir_.File(QStringLiteral("list.txt"));
    TTips tips(&main_, settings_);
    tips.ShowTipsOnce(two_);
    ASSERT_NE(tips.Tips(), nullptr);
    main_.move(40, 30);
    tips.Reposition();
    EXPECT_EQ(tips.Tips()->pos(), TipsPosition(main_.frameGeometry(), QSize(385, 44)));

    QPointer<TfmTips> form = tips.Tips();
    form->Timer1->start(600); // any interval above half a second closes it
    EXPECT_TRUE(WaitUntil([&] { return tips.Tips() == nullptr; }, 5000));
    EXPECT_TRUE(WaitUntil([&] { return form.isNull(); }, 5000));
}

// The real main window, started by the test archiver host's list.
class TipsInListMode : public ViewerTest {
protected:
    void SetUp() override
    {
        ViewerTest::SetUp();
        QFile::remove(GetSettingsFileName());
        source_ = dir_.File(QStringLiteral("source/"));
        archive_ = dir_.File(QStringLiteral("archive/"));
        QDir().mkpath(source_);
        QDir().mkpath(archive_);
        for (const char *name : {"a.jpg", "b.jpg", "c.jpg"}) WritePicture(source_ + name, 32, 24);
        const QString log = dir_.File(QStringLiteral("host.log"));
        host_.start(BinDir() + QStringLiteral("/archiver_host"), {"--archive", archive_, "--source", source_, "--files",
                                                                  "a.jpg|b.jpg|c.jpg", "--delay", "50", "--log", log});
        ASSERT_TRUE(host_.waitForStarted(10000));
        WaitUntil([&] {
            for (const QByteArray &line : ReadAll(log).split('\n'))
                if (line.startsWith("handle ")) handle_ = line.mid(7).toUInt();
            return handle_ != 0;
        }, 10000);
        ASSERT_NE(handle_, 0u);
        ASSERT_TRUE(QFile::copy(source_ + "a.jpg", archive_ + "a.jpg"));
    }

    void TearDown() override
    {
        tips_ = nullptr;
        ViewerTest::TearDown();
        if (host_.state() != QProcess::NotRunning) {
            host_.write("quit\n");
            if (!host_.waitForFinished(3000)) host_.kill();
        }
    }

    // Opens the window in list mode on a list of `names`, with the tips installed.
    TfmView &OpenList(const QByteArray &names)
    {
        Startup().ConfigPath = dir_.Write(QStringLiteral("list.txt"), "[files]\r\n" + names
                                                                         + "[param]\r\ncurrent=0\r\nhandle="
                                                                         + QByteArray::number(handle_) + "\r\n");
        Startup().FromArchiver = 1;
        Startup().StartFileName = archive_ + "a.jpg";
        view_ = std::make_unique<TfmView>();
        auto tips = std::make_unique<TTips>(view_.get(), GetSettingsFileName());
        tips_ = tips.get();
        view_->SetTipsWindow(std::move(tips));
        view_->setGeometry(100, 80, 900, 640);
        view_->show();
        EXPECT_TRUE(WaitUntil([&] { return view_->Activated(); }));
        EXPECT_TRUE(WaitIdle());
        return *view_;
    }

    QString source_, archive_;
    QProcess host_;
    uint32_t handle_ = 0;
    TTips *tips_ = nullptr;
};

TEST_F(TipsInListMode, ShownOverTheWindowFollowingItUntilFullScreen)
{
    TfmView &v = OpenList("a.jpg\r\nb.jpg\r\nc.jpg\r\n");
    ASSERT_NE(tips_->Tips(), nullptr);
    EXPECT_TRUE(TrkQuickIni(GetSettingsFileName(), true).ReadBool("Common", "HideTips", false));
    EXPECT_EQ(tips_->Tips()->pos(), TipsPosition(v.frameGeometry(), QSize(385, 44)));

    v.move(160, 120);
    EXPECT_TRUE(WaitUntil([&] { return tips_->Tips()->pos() == TipsPosition(v.frameGeometry(), QSize(385, 44)); }, 3000));

    v.Input->MenuFullScreenClick(); // in
    EXPECT_EQ(tips_->Tips(), nullptr);
    v.Input->MenuFullScreenClick(); // and out again

    // The host hands over the list again: not shown a second time.
    v.ReadListFile();
    EXPECT_EQ(tips_->Tips(), nullptr);
}

TEST_F(TipsInListMode, ClosedByNavigationAndNotShownForOnePicture)
{
    TfmView &v = OpenList("a.jpg\r\nb.jpg\r\nc.jpg\r\n");
    ASSERT_NE(tips_->Tips(), nullptr);
    Go(0); // the first-picture button, already on the first picture
    EXPECT_EQ(tips_->Tips(), nullptr);
    view_.reset();
    tips_ = nullptr;

    QFile::remove(GetSettingsFileName());
    OpenList("a.jpg\r\n");
    EXPECT_EQ(tips_->Tips(), nullptr);
    EXPECT_FALSE(TrkQuickIni(GetSettingsFileName(), true).ReadBool("Common", "HideTips", false));
}

} // namespace
} // namespace ostra::test
