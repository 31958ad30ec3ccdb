// The main window with its input unit, and a record of the commands its input produced.
#pragma once
#include "../mainwindow/ViewerFixture.h"
#include "viewer/input/uViewInput.h"
#include "viewer/input/uViewMenus.h"

#include <QFile>
#include <vector>

namespace ostra {
inline std::ostream &operator<<(std::ostream &os, const TViewCommand &c)
{
    return os << "{handler " << int(c.Handler) << ", tag " << c.Tag << "}";
}
} // namespace ostra

namespace ostra::test {

class InputTest : public ViewerTest {
protected:
    void SetUp() override
    {
        ViewerTest::SetUp();
        QFile::remove(GetSettingsFileName());
    }

    // A folder of n pictures of w x h; the window opens on the first.
    TfmView &OpenPictures(int n = 3, int w = 400, int h = 300)
    {
        QStringList files;
        for (int i = 0; i < n; ++i)
            files << WritePicture(dir_.File(QStringLiteral("p%1.png").arg(i)), w, h, QColor(40 * i, 90, 160));
        files_ = files;
        return Open(files.at(0));
    }

    // From now on commands are recorded; with `swallow` they do not run.
    void Record(bool swallow = true)
    {
        view_->Input->CommandHook = [this, swallow](const TViewCommand &c) {
            seen_.push_back(c);
            return swallow;
        };
    }
    std::vector<TViewCommand> Take()
    {
        std::vector<TViewCommand> out;
        out.swap(seen_);
        return out;
    }
    TViewInput &Input() { return *view_->Input; }
    QAction *Item(const char *name) { return Input().Menus().Item(QString::fromLatin1(name)); }

    QStringList files_;
    std::vector<TViewCommand> seen_;
};

} // namespace ostra::test
