// A real main window on the offscreen platform with its file commands, small pictures written by
// the tests, and the dialogs and message boxes answered through their hooks.
#pragma once
#include "TestFiles.h"
#include "ViewerWindow.h"
#include "banner/uViewBanner.h"
#include "codec/uOstraLoadImageDll.h"
#include "common/AppGlobals.h"
#include "common/uQuellMirelLib.h"
#include "viewer/view/ImageCC.h"
#include "viewer/window/uView.h"
#include "viewer/commands/uViewChooseFolder.h"
#include "viewer/commands/uViewCommands.h"
#include "viewer/commands/uViewOpenDialog.h"
#include "viewer/commands/uViewSaveDialog.h"

#include <QColor>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QThread>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace ostra::test {

// A picture whose left half is red and right half blue (shows turns and flips).
QString WriteHalves(const QString &path, int w, int h);
// A JPEG holding a small EXIF block.
QString WriteJpegWithExif(const QString &path, int w, int h);
// A TIFF of `pages` pages, each w x h.
QString WriteTiffPages(const QString &path, int pages, int w, int h);
// A GIF of two 8 x 8 frames: red, then blue.
QString WriteTwoFrameGif(const QString &path);

// Last-write time in local time, to the second.
QDateTime ModifiedLocal(const QString &path);
bool SetModifiedLocal(const QString &path, const QDateTime &local);

// The immutable attribute: a file that nobody, root included, can delete or replace while it is
// set. Cleared again when the object goes. Ok() is false where the file system refuses it.
class TImmutable {
public:
    explicit TImmutable(QString path);
    ~TImmutable();
    bool Ok() const { return ok_; }

private:
    QString path_;
    bool ok_ = false;
};

// Collects every message box; answers with `Answer` (or per kind through `AnswerFor`).
struct TBoxes {
    QStringList Texts;
    QList<TMsgKind> Kinds;
    int Answer = IdOk;
    std::function<int(TMsgKind, const QString &)> AnswerFor;
    void Install()
    {
        SetMessageBoxHook([this](TMsgKind kind, const QString &text) {
            Texts << text;
            Kinds << kind;
            return AnswerFor ? AnswerFor(kind, text) : Answer;
        });
    }
};

class CommandsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (OstraImageDllLoaded()) return;
        ASSERT_TRUE(LoadOstraImageDllFrom(BinDir() + QStringLiteral("/OstraImage.so"), nullptr))
            << OstraImageDllError().toStdString();
    }

    void SetUp() override
    {
        ResetProgramState();
        boxes_.Install();
    }

    void TearDown() override
    {
        view_.reset();
        SetMessageBoxHook(nullptr);
        TSaveDialog1::SetExecHook(nullptr);
        TOpenPicDialog::SetExecHook(nullptr);
        TOpenPicDialog::SetPreviewHook(nullptr);
        TBrowseFolderDlg::SetExecHook(nullptr);
        ResetProgramState();
    }

    static void ResetProgramState()
    {
        StartupState &st = Startup();
        st.StartFileName.clear();
        st.ConfigPath.clear();
        st.FromArchiver = 0;
        st.HostWindow = 0;
        st.HostGone = false;
        st.ArchiveFolder.clear();
        PictureModified = false;
        AppClosing = false;
        DecodeAbort = false;
        BannerRedrawPending = false;
    }

    TfmView &Open(const QString &file) { return StartWindow(view_, file); }

    bool WaitIdle(int ms = 20000)
    {
        return WaitUntil([this] { return WindowIdle(view_.get()); }, ms);
    }

    TViewCommands &Commands() { return *view_->Commands; }
    int Index() const { return view_ ? view_->BrowseList().Index() : -1; }
    QStringList List() const { return view_ ? view_->BrowseList().Entries() : QStringList(); }
    QString Counter() const { return view_->ImgInfo->text(); }
    const Bitmap &Shown() const { return view_->ImageCC1->PictureBitmap(); }

    TempFolder dir_;
    TBoxes boxes_;
    std::unique_ptr<TfmView> view_;
};

} // namespace ostra::test
