// The main window's file commands: rotate and flip, open, save and save as, copy or move to a
// folder, delete, wallpaper, about and the product page. The window owns one TViewCommands
// (TfmView::Commands); menus, keys and the banner call its handlers. uViewCommandsRotate.cpp,
// uViewCommandsSave.cpp, uViewCommandsFileOps.cpp and uViewCommandsDesktop.cpp hold them.
#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

namespace ostra {

class Bitmap;
class TfmView;
class TOpenPicDialog;
class TSaveDialog1;

inline const QString kProductPage = QStringLiteral("https://ostra.example.org/");

inline const QString kMsgSaveEmpty = QStringLiteral("无法保存空白图片！");
inline const QString kMsgFormatNotSaved = QStringLiteral("不支持保存的文件格式！");
inline const QString kMsgSaveAsFailed = QStringLiteral("另存失败！");
inline const QString kMsgSaveFailed = QStringLiteral("保存失败！");
inline const QString kAskOverwriteOriginal = QStringLiteral("警示：选择确定将保存覆盖原图，并无法恢复！");
inline const QString kAskOverwriteExisting = QStringLiteral("该文件已存在，请确定是否覆盖？");
inline const QString kMsgTrashUnusable = QStringLiteral("无法删除到回收站：");
inline const QString kMsgDeleteFailed = QStringLiteral("无法删除图片，请检查该文件是否被占用！\r\n\r\n");

class TViewCommands : public QObject {
    Q_OBJECT
public:
    // Plugs the commands into the window's hooks (save-as of the prompt, open dialog, product
    // page, the banner's rotate, delete and copy buttons).
    explicit TViewCommands(TfmView &view);
    ~TViewCommands() override;

    // Tags 1..5: rotate 90° anticlockwise, 180°, 90° clockwise, flip left-right, top-bottom.
    void NRotate270Click(int tag);
    void MenuOpenClick();
    void MenuSaveClick();
    void MenuSaveAsClick();
    // Tag 0 copy, 1 move.
    void MenuCopyToClick(int tag);
    // Tag 0 to the trash, 1 for good. Without a sender the file is already gone (a change
    // report of the folder) and only the list follows.
    void MenuFileDelDirectClick(bool sender, int tag);
    // Style tag mod 3: 0 centre, 1 tile, 2 stretch.
    void MenuClickSetWallPaper(int tag);
    void MenuAboutClick();
    void NEditClick() {}
    void NPrintClick() {}
    void Ostra1Click();

    // The save-as operation with a proposed name: kIdYes, or kIdCancel when the user cancelled.
    int SaveAs(const QString &proposed);
    // What the save-changes prompt runs: the saved name, or empty when nothing was saved.
    QString SaveAsForPrompt(const QString &proposed);
    // Re-encodes the picture on show into target; false (with a message) when it failed.
    bool SavePictureTo(const QString &target);
    // The folder picker: initial folder or the last one chosen; empty when cancelled.
    QString ChooseFolder(const QString &initialFolder, const QString &text);

    TSaveDialog1 &SaveDialog1();
    TOpenPicDialog &OpenPicDialog();

    // The delete itself (tests put a file layer of their own here). forGood: unlink, else the
    // trash.
    std::function<bool(const QString &file, bool forGood)> DeleteOperation;
    // The pause between two tries of a delete.
    int DeleteRetryPauseMs = 100;

    // The wallpaper file: GetCacheFolder() + "OstraWallPaper.bmp".
    static QString WallpaperFileName();
    // The bitmap the wallpaper command writes, for a screen of `screen` device pixels.
    static Bitmap WallpaperBitmap(const Bitmap &picture, QSize screen, int style);

private:
    bool InListMode() const;
    // A load is writing the view's bitmap: the picture on show is not the one to act on yet.
    bool Loading() const;
    bool PlainBitmapShown() const;
    bool AnimationShown() const;
    // The first frame of the animation on show as a bitmap of the picture's size.
    bool AnimationFirstFrame(Bitmap &frame) const;
    // Decodes the full picture behind a reduced one (the view's own reload).
    void DecodeFullPicture();
    // After the deleted file left the list: the next picture, or an empty view.
    void ShowAfterRemoval();

    TfmView &view_;
    QPointer<TSaveDialog1> saveDialog_;
    QPointer<TOpenPicDialog> openDialog_;
    QString lastSaved_; // the target of the last successful save
};

} // namespace ostra
