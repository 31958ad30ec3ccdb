// The browsing list as a user meets it: a file that arrived after its folder was listed, names
// that differ only in case, names that are not UTF-8, and folder paths with a trailing "/".
#include "ViewerFixture.h"
#include "platform/FileName.h"

#include <QFile>
#include <fcntl.h>
#include <unistd.h>

namespace ostra::test {
namespace {

class BrowseList : public ViewerTest {
protected:
    QString Picture(const QString &name, int shade = 100)
    {
        return WritePicture(dir_.File(name), 40, 30, QColor(shade, 90, 160));
    }
    // Opens `path` the way a hand-off from a second start does.
    void HandOff(const QString &path)
    {
        ASSERT_TRUE(WaitIdle());
        view_->OpenPath(path, true);
        ASSERT_TRUE(WaitIdle());
    }
};

TEST_F(BrowseList, AFileCopiedInAfterTheListingIsFoundAndTheListKept)
{
    QStringList files;
    for (int i = 0; i < 3; ++i) files << Picture(QString("p%1.jpg").arg(i, 2, 10, QChar('0')));
    TfmView &v = Open(files.at(0));
    EXPECT_EQ(Counter(), QStringLiteral(" 1 / 3 "));

    const QString late = Picture("p04.jpg", 30);
    HandOff(late);
    EXPECT_EQ(v.CurrentFile(), late);
    EXPECT_EQ(List(), (QStringList{files.at(0), files.at(1), files.at(2), late}));
    EXPECT_EQ(Counter(), QStringLiteral(" 4 / 4 "));
    EXPECT_TRUE(Go(1));
    EXPECT_EQ(v.CurrentFile(), files.at(2));
}

TEST_F(BrowseList, NamesThatDifferOnlyInCaseAreTwoPictures)
{
    const QString upper = Picture("A.jpg", 10);
    const QString lower = Picture("a.jpg", 200);
    TfmView &v = Open(lower);
    EXPECT_EQ(v.CurrentFile(), lower);
    EXPECT_EQ(List().size(), 2);
    HandOff(upper);
    EXPECT_EQ(v.CurrentFile(), upper);
    HandOff(lower);
    EXPECT_EQ(v.CurrentFile(), lower);
    EXPECT_EQ(v.ImageCC1->PictureBitmap().Width(), 40);
}

TEST_F(BrowseList, ANameThatIsNotUtf8OpensAndIsListed)
{
    // "你好.jpg" in GBK, as old archives store it.
    const QByteArray gbk = QFile::encodeName(dir_.Path()) + "/\xc4\xe3\xba\xc3.jpg";
    const QString utf8 = Picture("b.jpg");
    QFile::copy(utf8, QString::fromUtf8(QFile::encodeName(dir_.Path()) + "/tmp.jpg"));
    ASSERT_EQ(::rename((QFile::encodeName(dir_.Path()) + "/tmp.jpg").constData(), gbk.constData()), 0);

    const QString name = NameFromBytes(gbk);
    EXPECT_EQ(NameToBytes(name), gbk);
    TfmView &v = Open(name);
    EXPECT_EQ(v.CurrentFile(), name);
    EXPECT_EQ(v.ImageCC1->PictureBitmap().Width(), 40);
    EXPECT_EQ(List(), (QStringList{utf8, name}));
    EXPECT_TRUE(Go(1));
    EXPECT_EQ(v.CurrentFile(), utf8);
}

TEST_F(BrowseList, AFolderWithATrailingSlashOpensItself)
{
    const QString outer = Picture("outer.jpg");
    ASSERT_TRUE(QDir(dir_.Path()).mkdir("inner"));
    const QString inner = WritePicture(dir_.File("inner/in.jpg"), 40, 30, Qt::red);
    TfmView &v = Open(outer);
    HandOff(dir_.File("inner") + "/");
    EXPECT_EQ(v.CurrentFile(), inner);
    EXPECT_EQ(List(), QStringList{inner});
    // Without the "/" the folder before the last "/" opens.
    HandOff(dir_.File("inner"));
    EXPECT_EQ(List().first(), outer);
}

} // namespace
} // namespace ostra::test
