// The panel inside a window's PanelProperty container, as the main window holds it.
#include "TestFiles.h"
#include "viewer/exif/uViewExifHost.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QTableWidget>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace ostra {
namespace {

// Stands in for the main window: records the key and wheel events that reach it.
class TRecordingWindow : public QWidget {
public:
    std::vector<int> keys;
    std::vector<int> wheels;

protected:
    void keyPressEvent(QKeyEvent *e) override { keys.push_back(e->key()); }
    void wheelEvent(QWheelEvent *e) override { wheels.push_back(e->angleDelta().y()); }
};

TEST(ExifPanelHost, LivesInTheWindowsContainerAndTogglesIt)
{
    test::TempFolder dir;
    TRecordingWindow window;
    auto *row = new QHBoxLayout(&window);
    auto *view = new QWidget(&window);
    auto *container = new QWidget(&window);
    container->setObjectName("PanelProperty");
    row->addWidget(view, 1);
    row->addWidget(container);
    QMenu popup(&window);
    // The window restores the setting before the panel is plugged in.
    container->setVisible(true);

    QString shown = dir.Write("one.png", QByteArray(600, 'p'));
    TExifPanelHost host(&window, container, &popup, [&] { return TShownPicture{shown, 30, 20}; });
    TExifPanel &panel = *host.Panel();
    panel.ExifReader = {};
    window.resize(900, 500);
    window.show();

    EXPECT_EQ(container->width(), kPanelPropertyWidth);
    // The window's dark palette sets only window colours; the grid text must follow them.
    QPalette dark = window.palette();
    dark.setColor(QPalette::Window, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::WindowText, QColor(0xdd, 0xdd, 0xdd));
    window.setPalette(dark);
    EXPECT_EQ(panel.GridExif->palette().color(QPalette::Text), QColor(0xdd, 0xdd, 0xdd));
    EXPECT_EQ(panel.GridExif->palette().color(QPalette::Base), QColor(0x1e, 0x1e, 0x1e));
    EXPECT_TRUE(window.actions().contains(panel.MenuProperty));
    EXPECT_TRUE(popup.actions().contains(panel.MenuItem60));
    EXPECT_TRUE(panel.MenuProperty->isChecked());

    host.RefreshExif(shown, "ignored", "ignored");
    ASSERT_EQ(panel.GridExif->rowCount(), 8);
    EXPECT_EQ(panel.GridExif->item(4, 1)->text(), "600 Bytes");

    panel.MenuProperty->trigger();
    EXPECT_TRUE(container->isHidden());
    EXPECT_FALSE(panel.MenuProperty->isChecked());
    // The window hides it by itself too (full screen, settings): the check mark follows.
    container->show();
    EXPECT_TRUE(panel.MenuProperty->isChecked());
    container->hide();
    EXPECT_FALSE(panel.MenuProperty->isChecked());

    shown = dir.Write("two.png", QByteArray(700, 'p'));
    host.RefreshExif(shown, {}, {});
    EXPECT_EQ(panel.GridExif->item(1, 1)->text(), "one.png") << "no refresh while hidden";
    panel.MenuItem60->trigger();
    EXPECT_FALSE(container->isHidden());
    EXPECT_EQ(panel.GridExif->item(1, 1)->text(), "two.png");

    QWheelEvent wheel(QPointF(5, 5), panel.GridExif->viewport()->mapToGlobal(QPointF(5, 5)), QPoint(),
                      QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(panel.GridExif->viewport(), &wheel);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QApplication::sendEvent(panel.GridExif, &key);
    EXPECT_EQ(window.wheels, std::vector<int>{120});
    EXPECT_EQ(window.keys, std::vector<int>{Qt::Key_Right});
}

} // namespace
} // namespace ostra

namespace ostra {
namespace {

TEST(ExifPanelHost, TakesTheWindowsOwnMenuItemsAndKeepsTheirCheckMarks)
{
    QWidget window;
    auto *row = new QHBoxLayout(&window);
    auto *container = new QWidget(&window);
    row->addWidget(container);
    container->hide();
    // As the window's menus make them: F9 runs through the window's key handler, the clicks
    // through the window's command, which ends in the panel's toggle.
    QMenu menus(&window);
    QAction *menuProperty = menus.addAction("EXIF");
    QAction *menuItem60 = menus.addAction("EXIF");
    for (QAction *a : {menuProperty, menuItem60}) {
        a->setCheckable(true);
        a->setShortcut(QKeySequence(Qt::Key_F9));
    }
    auto *menuItem60Plain = menus.addAction("EXIF");

    TExifPanelHost host(&window, container, &menus, [] { return TShownPicture{}; }, menuProperty, menuItem60);
    TExifPanel &panel = *host.Panel();
    for (QAction *a : {menuProperty, menuItem60})
        QObject::connect(a, &QAction::triggered, &panel, [&panel] { panel.MenuPropertyClick(); });
    window.show();

    EXPECT_EQ(panel.MenuProperty, menuProperty);
    EXPECT_EQ(panel.MenuItem60, menuItem60);
    EXPECT_TRUE(window.actions().isEmpty()) << "no second F9 item on the window";
    EXPECT_EQ(menus.actions().size(), 3);
    EXPECT_FALSE(menuProperty->isChecked());

    menuItem60->trigger();
    EXPECT_FALSE(container->isHidden());
    EXPECT_TRUE(menuProperty->isChecked());
    EXPECT_TRUE(menuItem60->isChecked());
    container->hide();
    EXPECT_FALSE(menuProperty->isChecked());
    EXPECT_FALSE(menuItem60->isChecked());

    // An unchecked pop-up item stays unchecked; items gone before the panel leave no dangling use.
    panel.UseMenuItems(nullptr, menuItem60Plain);
    delete menuProperty;
    container->show();
    EXPECT_FALSE(menuItem60Plain->isChecked());
    EXPECT_TRUE(panel.MenuProperty.isNull());
}

} // namespace
} // namespace ostra
