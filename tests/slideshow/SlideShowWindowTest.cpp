// The slideshow window on the offscreen platform, with a stand-in decoder: what is shown in
// which order, pause and play, speed, exit, dropped pictures, the refusals and the messages
// from other programs.
#include "Sandbox.h"
#include "common/uQuellMirelLib.h"
#include "platform/WindowEndpoint.h"
#include "slideshow/uSlideShow.h"

#include <QAction>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace ostra;

namespace {

const QString g_sandbox = test::MakeSandbox("slideshow");

// Pictures are names: "bad..." fails, anything else decodes to a 64 x 32 picture whose colour
// comes from the name's first letter.
struct TFakeCodec {
    QStringList Log;
    TSlideShowServices Services()
    {
        TSlideShowServices s;
        s.Decode = [this](Bitmap &bmp, const QString &file, int, int) {
            Log << file;
            if (file.startsWith(QLatin1String("bad"))) return false;
            bmp.SetSize(64, 32);
            bmp.Fill(static_cast<uint8_t>(file.at(0).unicode()), 10, 20);
            return true;
        };
        s.Fetch = [](const TBrowseList &list, int index) { return QStringLiteral("fetched-") + list.At(index); };
        return s;
    }
};

struct TMessages {
    QStringList Shown;
    TMessageBoxHook Previous;
    TMessages()
    {
        Previous = SetMessageBoxHook([this](TMsgKind, const QString &text) {
            Shown << text;
            return IdOk;
        });
    }
    ~TMessages() { SetMessageBoxHook(Previous); }
};

// Runs body once the show is up, then leaves the show however body ended (a failed check
// returns early), so a fault never leaves the modal loop running.
std::function<void(TfmSlideShow &)> Then(std::function<void(TfmSlideShow &)> body)
{
    return [body](TfmSlideShow &form) {
        body(form);
        QTest::qWaitFor([&] { return !form.FBusy; }, 8000);
        form.MenuExitClick();
    };
}

// Waits until the show has loaded `decodes` pictures and no transition runs.
bool Settled(TfmSlideShow &form, const TFakeCodec &codec, int decodes)
{
    return QTest::qWaitFor([&] { return codec.Log.size() >= decodes && !form.FBusy && !form.TransitionRunning(); }, 8000);
}

TEST(SlideShowWindow, PlaysStepsWrapsPausesSpeedsUpAndLeavesWithEsc)
{
    TBrowseList list;
    list.Assign({"a", "b", "c"}, 1);
    TFakeCodec codec;
    TSlideShowServices s = codec.Services();
    bool checked = false;
    s.OnShown = Then([&](TfmSlideShow &form) {
        EXPECT_EQ(form.windowTitle(), QStringLiteral("OstraSlide"));
        ASSERT_TRUE(Settled(form, codec, 1));
        EXPECT_EQ(codec.Log, QStringList({"b"})); // the start picture, not the one after it
        EXPECT_EQ(form.FramesDrawn, form.LastEffect == 1 ? 100 : 34) << "effect " << form.LastEffect;
        // The slide is the picture centred on black, drawn whole at the last frame.
        const Bitmap &shown = form.Image1->Picture;
        ASSERT_EQ(shown.Width(), form.FScreenWidth);
        EXPECT_EQ(shown.ScanLine(form.FScreenHeight / 2)[3 * (form.FScreenWidth / 2)], 'b');
        EXPECT_EQ(shown.ScanLine(0)[0], 0);
        form.EffectState.Rng.SetSeed(0); // the next draw of 1..51 is 1: the cross-fade
        QTest::keyClick(&form, Qt::Key_Right);
        ASSERT_TRUE(Settled(form, codec, 2));
        EXPECT_EQ(form.LastEffect, 1);
        EXPECT_EQ(form.FramesDrawn, 100);
        QTest::keyClick(&form, Qt::Key_Space); // past the last: the first
        ASSERT_TRUE(Settled(form, codec, 3));
        QTest::keyClick(&form, Qt::Key_Left); // before the first: the last
        ASSERT_TRUE(Settled(form, codec, 4));
        QTest::keyClick(&form, Qt::Key_Home);
        ASSERT_TRUE(Settled(form, codec, 5));
        QTest::keyClick(&form, Qt::Key_End);
        ASSERT_TRUE(Settled(form, codec, 6));
        EXPECT_EQ(codec.Log, QStringList({"b", "c", "a", "c", "a", "c"}));

        // Pause: navigation moves the index but shows nothing until Play, which advances.
        QTest::keyClick(&form, Qt::Key_T, Qt::ControlModifier);
        EXPECT_EQ(form.Flags.SlidePlayState, 1);
        EXPECT_FALSE(form.MenuPause->isEnabled());
        EXPECT_TRUE(form.MenuPlay->isEnabled());
        QTest::keyClick(&form, Qt::Key_Home); // index 0, nothing shown
        QTest::qWait(100);
        EXPECT_EQ(codec.Log.size(), 6);
        QTest::keyClick(&form, Qt::Key_P, Qt::ControlModifier);
        ASSERT_TRUE(Settled(form, codec, 7));
        EXPECT_EQ(codec.Log.last(), "b");
        EXPECT_EQ(form.Flags.SlidePlayState, 2);

        // Speed: "加快" three times reaches the limit, then its item is disabled.
        for (int i = 0; i < 4; ++i) form.MenuAddSpeed->trigger();
        EXPECT_EQ(form.Flags.SlideInterval, 500);
        form.PopupMenuSlidePopup();
        EXPECT_FALSE(form.MenuAddSpeed->isEnabled());
        EXPECT_TRUE(form.MenuDecSpeed->isEnabled());
        form.MenuDecSpeed->trigger();
        EXPECT_EQ(form.Flags.SlideInterval, 1000);
        checked = true;
        QTest::keyClick(&form, Qt::Key_Escape);
    });
    StartSlideShow(list, 1, 0, s);
    EXPECT_TRUE(checked);
    EXPECT_EQ(list.Entries(), QStringList({"a", "b", "c"}));
    EXPECT_EQ(FindWindowByClass(QString::fromLatin1(kSlideShowClass)), 0u); // gone with the window
}

TEST(SlideShowWindow, PicturesThatFailLeaveTheViewersListAndAllFailingEndsTheShowWithOneMessage)
{
    TMessages messages;
    {
        TBrowseList list;
        list.Assign({"a", "bad1", "c"}, 0);
        TFakeCodec codec;
        TSlideShowServices s = codec.Services();
        s.OnShown = Then([&](TfmSlideShow &form) {
            ASSERT_TRUE(Settled(form, codec, 1));
            QTest::keyClick(&form, Qt::Key_Right); // bad1 fails: dropped, c shown instead
            ASSERT_TRUE(Settled(form, codec, 3));
        });
        StartSlideShow(list, 0, 0, s);
        EXPECT_EQ(codec.Log, QStringList({"a", "bad1", "c"}));
        EXPECT_EQ(list.Entries(), QStringList({"a", "c"}));
        EXPECT_TRUE(messages.Shown.isEmpty());
    }
    {
        TBrowseList list;
        list.Assign({"bad1", "bad2", "bad3"}, 0);
        TFakeCodec codec;
        StartSlideShow(list, 5, 0, codec.Services()); // a start past the end wraps to 0
        EXPECT_EQ(codec.Log, QStringList({"bad1", "bad2", "bad3"}));
        EXPECT_EQ(list.Count(), 0);
        EXPECT_EQ(messages.Shown, QStringList({kSlideNothingPlayable}));
    }
}

TEST(SlideShowWindow, ListModeFetchesEachPictureFromTheHost)
{
    TBrowseList list;
    list.Assign({"x.jpg", "y.jpg"}, 0);
    TFakeCodec codec;
    TSlideShowServices s = codec.Services();
    s.OnShown = Then([&](TfmSlideShow &form) {
        ASSERT_TRUE(Settled(form, codec, 1));
    });
    StartSlideShow(list, 1, 2, s);
    EXPECT_EQ(codec.Log, QStringList({"fetched-y.jpg"}));
}

TEST(SlideShowWindow, ASecondShowIsRefusedFromThisProcessOrAnother)
{
    TMessages messages;
    TBrowseList list;
    list.Assign({"a"}, 0);
    TFakeCodec codec;
    TSlideShowServices s = codec.Services();
    s.OnShown = Then([&](TfmSlideShow &form) {
        TFakeCodec other;
        StartSlideShow(list, 0, 0, other.Services());
        EXPECT_TRUE(other.Log.isEmpty());
    });
    StartSlideShow(list, 0, 0, s);
    EXPECT_EQ(messages.Shown, QStringList({kSlideAlreadyRunning}));

    // A show of another program: its window class is listed.
    TWindowEndpoint foreign;
    ASSERT_TRUE(foreign.Register(QString::fromLatin1(kSlideShowClass), [](const EndpointMessage &) { return 0; }));
    TFakeCodec third;
    StartSlideShow(list, 0, 0, third.Services());
    EXPECT_TRUE(third.Log.isEmpty());
    EXPECT_EQ(messages.Shown.size(), 2);
    foreign.Unregister();

    TBrowseList empty;
    StartSlideShow(empty, 0, 0, third.Services());
    EXPECT_EQ(messages.Shown.last(), kSlideNeedsPicture);
}

TEST(SlideShowWindow, SuspendAndResumeArriveFromOtherProgramsThroughTheEndpoint)
{
    TBrowseList list;
    list.Assign({"a", "b"}, 0);
    TFakeCodec codec;
    TSlideShowServices s = codec.Services();
    s.OnShown = Then([&](TfmSlideShow &form) {
        ASSERT_TRUE(Settled(form, codec, 1));
        const WindowHandle target = FindWindowByClass(QString::fromLatin1(kSlideShowClass));
        ASSERT_EQ(target, form.Handle());
        // A resume before any suspend does nothing.
        ASSERT_TRUE(SendWindowMessage(target, kSlideResumeMessage, 0, 0, {}, 2000).has_value());
        EXPECT_EQ(form.Flags.SlidePlayState, 2);
        ASSERT_EQ(SendWindowMessage(target, kSlideSuspendMessage, 0, 0, {}, 2000), 1);
        EXPECT_TRUE(form.FWasPlaying);
        EXPECT_EQ(form.Flags.SlidePlayState, 2); // the pause comes with the next tick
        form.TimerSlideTimer(true);
        EXPECT_EQ(form.Flags.SlidePlayState, 1);
        EXPECT_EQ(codec.Log.size(), 1);
        ASSERT_EQ(SendWindowMessage(target, kSlideResumeMessage, 0, 0, {}, 2000), 1);
        EXPECT_EQ(form.Flags.SlidePlayState, 2);
        ASSERT_TRUE(Settled(form, codec, 2)); // play advanced at once
        EXPECT_EQ(codec.Log.last(), "b");
    });
    StartSlideShow(list, 0, 0, s);
    EXPECT_EQ(codec.Log.size(), 2);
}

} // namespace
