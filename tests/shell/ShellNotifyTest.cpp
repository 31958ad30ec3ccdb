// The folder watch against real files changed by a second process (cp, mv, rm, chmod).
#include "TestFiles.h"
#include "shell/uOstraShellNotify.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

using namespace ostra;

namespace {

void Shell(const QString &script, const QString &folder)
{
    QProcess p;
    p.setWorkingDirectory(folder);
    p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << script.toStdString() << p.readAllStandardError().toStdString();
}

class ShellNotify : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = dir_.Path() + QStringLiteral("/shown");
        other_ = dir_.Path() + QStringLiteral("/other");
        QDir().mkpath(folder_);
        QDir().mkpath(other_);
        ASSERT_TRUE(notify_.Valid());
        // Makes one handler per report kind; each appends "kind name", plus " > second" when a
        // second path comes with the report, so one joined string checks both the order and the
        // content.
        const auto record = [this](const char *kind) {
            return [this, kind](const QString &first, const QString &second) {
                log_ << QString::fromLatin1(kind) + QLatin1Char(' ') + Name(first) +
                            (second.isEmpty() ? QString() : QStringLiteral(" > ") + Name(second));
            };
        };
        notify_.OnCreate = record("create");
        notify_.OnDelete = record("delete");
        notify_.OnUpdateItem = record("update");
        notify_.OnRename = record("rename");
        notify_.OnUpdateDir = record("folder");
        notify_.OnMkDir = record("mkdir");
        notify_.SetPath(folder_);
        notify_.SetActive(true);
    }
    // Paths below the shown folder keep their spelling after it; others stay whole.
    QString Name(const QString &path) const
    {
        // spelling_ is declared after dir_, so dir_ already has its path when spelling_ is built
        // from it.
        return path.startsWith(spelling_) ? path.mid(spelling_.size()) : path;
    }
    // Waits until `count` reports were handed out and no more follow for a moment.
    void Settle(qsizetype count)
    {
        // Waiting only for the count would miss extra or duplicate reports; the pause after it
        // lets any of them arrive so that the exact comparisons below see them.
        EXPECT_TRUE(QTest::qWaitFor([&] { return log_.size() >= count; }, 10000)) << log_.join(QLatin1Char('|')).toStdString();
        QTest::qWait(150);
    }

    test::TempFolder dir_;
    QString folder_, other_;
    QString spelling_ = dir_.Path() + QStringLiteral("/shown/");
    TOstraShellNotify notify_;
    QStringList log_;
};

} // namespace

TEST_F(ShellNotify, ACameraCopyAnnouncesEachPictureOnceInOrderAfterItIsWritten)
{
    QString names;
    for (int i = 0; i < 10; ++i) {
        const QString name = QStringLiteral("IMG_%1.JPG").arg(100 + i);
        dir_.Write(QStringLiteral("card/") + name, QByteArray(200 * 1024, char('a' + i)));
        names += QLatin1Char(' ') + name;
    }
    // The pictures are written to a card folder outside the watch first, then copied in one at a
    // time by a separate shell. Each is 200 KiB, so a copy takes more than one write, yet exactly
    // one create per file is expected, in copy order.
    Shell(QStringLiteral("cd ../card && for f in%1; do cp \"$f\" ../shown/; done").arg(names), folder_);
    Settle(10);
    QStringList expected;
    for (int i = 0; i < 10; ++i) expected << QStringLiteral("create IMG_%1.JPG").arg(100 + i);
    EXPECT_EQ(log_.join(QLatin1Char('|')), expected.join(QLatin1Char('|')));
}

TEST_F(ShellNotify, RenamesDeletesMovesAndRewritesButNotAttributes)
{
    for (const char *name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}) dir_.Write(QStringLiteral("shown/") + QLatin1String(name), "x");
    dir_.Write(QStringLiteral("other/in.jpg"), "x");
    QTest::qWait(100);
    log_.clear();
    // Reading the expected log: a rename inside the folder comes as one pair, moving out is a
    // delete, moving in is a create, and overwriting d.jpg is an update. The chmod, the file
    // copied into sub and the empty file made in the other folder give no report.
    Shell(QStringLiteral("mv a.jpg renamed.jpg && rm b.jpg && mv c.jpg ../other/ && mv ../other/in.jpg . && "
                         "chmod 600 d.jpg && cp ../other/c.jpg d.jpg && mkdir sub && cp d.jpg sub/ && : > ../other/x.jpg"),
          folder_);
    // Five reports are expected, and Settle's pause would catch a sixth.
    Settle(5);
    // A new subfolder is not among the kinds asked for, and nothing inside it is watched.
    EXPECT_EQ(log_.join(QLatin1Char('|')), QStringLiteral("rename a.jpg > renamed.jpg|delete b.jpg|delete c.jpg|"
                                                          "create in.jpg|update d.jpg"));
}

TEST_F(ShellNotify, AReportArrivingWhileAHandlerRunsComesAfterIt)
{
    dir_.Write(QStringLiteral("shown/old.jpg"), "x");
    QTest::qWait(100);
    log_.clear();
    bool inHandler = false;
    notify_.OnCreate = [&](const QString &first, const QString &) {
        // The guard fails the test if dispatch re-enters the handler for the delete while this
        // call is still running.
        ASSERT_FALSE(inHandler);
        inHandler = true;
        log_ << QStringLiteral("create ") + Name(first);
        // Another process deletes a file while this handler still runs (and lets events in).
        Shell(QStringLiteral("rm old.jpg"), folder_);
        // Waiting here runs the event loop, so the delete reaches the queue while the handler is
        // still active. It must still be handed out only after "handler done".
        EXPECT_TRUE(QTest::qWaitFor([&] { return notify_.Queue().size() >= 2; }, 5000));
        log_ << QStringLiteral("handler done");
        inHandler = false;
    };
    Shell(QStringLiteral("echo y > new.jpg"), folder_);
    Settle(3);
    EXPECT_EQ(log_.join(QLatin1Char('|')), QStringLiteral("create new.jpg|handler done|delete old.jpg"));
}

TEST_F(ShellNotify, AnotherSpellingOfTheFolderDoesNotRegisterAgain)
{
    ASSERT_TRUE(QFile::link(folder_, dir_.Path() + QStringLiteral("/link")));
    // The symlink points at the shown folder; every spelling below resolves to it, so no new
    // registration is made.
    EXPECT_EQ(notify_.RegistrationCount(), 1);
    for (const QString &spelling : {folder_ + QLatin1Char('/'), other_ + QStringLiteral("/../shown"),
                                    dir_.Path() + QStringLiteral("/link/")}) {
        notify_.SetPath(spelling);
        EXPECT_EQ(notify_.RegistrationCount(), 1) << spelling.toStdString();
    }
    // Reports name the files the way the folder was last spelt.
    spelling_ = dir_.Path() + QStringLiteral("/link/");
    Shell(QStringLiteral("echo 1 > one.jpg"), folder_);
    Settle(1);
    EXPECT_EQ(log_, QStringList{QStringLiteral("create one.jpg")});

    // A folder that does not exist leaves the watch where it was.
    notify_.SetPath(dir_.Path() + QStringLiteral("/missing"));
    EXPECT_EQ(notify_.RegistrationCount(), 1);
    notify_.SetActive(false);
    Shell(QStringLiteral("echo 2 > two.jpg"), folder_);
    QTest::qWait(150);
    notify_.SetActive(true);
    // Turning the watch off and on again registers anew, which is why the count goes from 1 to 2.
    EXPECT_EQ(notify_.RegistrationCount(), 2);
    Shell(QStringLiteral("rm one.jpg"), folder_);
    Settle(2);
    EXPECT_EQ(log_.last(), QStringLiteral("delete one.jpg")) << "nothing is reported while inactive";
    // two.jpg was written while the watch was off, so only the create of one.jpg and this delete
    // are logged.
    EXPECT_EQ(log_.size(), 2);

    notify_.SetPath(other_);
    // Moving to another folder registers again. three.jpg, written in the old folder, must not be
    // reported, so o.jpg is the single new entry.
    EXPECT_EQ(notify_.RegistrationCount(), 3);
    spelling_ = other_ + QLatin1Char('/');
    Shell(QStringLiteral("echo 3 > three.jpg && echo 3 > ../other/o.jpg"), folder_);
    Settle(3);
    EXPECT_EQ(log_.last(), QStringLiteral("create o.jpg"));
    EXPECT_EQ(log_.size(), 3);
}

TEST_F(ShellNotify, AnOverflowingKernelQueueAsksForTheFolderAgain)
{
    // Two events per file (create, close) overflow the kernel's queue while nobody reads it.
    bool ok = false;
    const int limit = QString::fromLatin1(test::ReadAll(QStringLiteral("/proc/sys/fs/inotify/max_queued_events")).trimmed()).toInt(&ok);
    if (!ok || limit > 40000) GTEST_SKIP() << "kernel queue too long to fill";
    // limit / 2 + 100 files give about limit + 200 events, more than the kernel queue holds,
    // because the shell writes them all before the test's event loop reads any. On a limit of
    // 16384 that is 8292 files and about 16584 events.
    Shell(QStringLiteral("i=0; while [ $i -lt %1 ]; do : > f$i.jpg; i=$((i+1)); done").arg(limit / 2 + 100), folder_);
    Settle(1);
    ASSERT_FALSE(log_.isEmpty());
    // The expected entry is exactly "folder " with nothing after it: a folder report whose path
    // reduces to an empty name under spelling_.
    EXPECT_TRUE(log_.contains(QStringLiteral("folder "))) << log_.last().toStdString();
}

TEST_F(ShellNotify, OneReportWithSeveralMasksCallsItsHandlersInDispatchOrderAndNoHandlerDropsIt)
{
    // One report carries four kind bits and two paths. The handlers run in a fixed order (update,
    // create, delete, rename), not in the order the bits are listed, and the delete handler also
    // gets the second path.
    notify_.Enqueue({spelling_ + QStringLiteral("x.jpg"), spelling_ + QStringLiteral("y.jpg"),
                     kNotifyDelete | kNotifyCreate | kNotifyUpdateItem | kNotifyRenameItem});
    Settle(4);
    EXPECT_EQ(log_.join(QLatin1Char('|')), QStringLiteral("update x.jpg|create x.jpg|delete x.jpg > y.jpg|rename x.jpg > y.jpg"));

    log_.clear();
    notify_.OnCreate = nullptr;
    // With no create handler set, the report must still leave the queue rather than stay there
    // unhandled.
    notify_.Enqueue({spelling_ + QStringLiteral("z.jpg"), {}, kNotifyCreate});
    EXPECT_TRUE(QTest::qWaitFor([&] { return notify_.Queue().empty(); }, 5000));
    EXPECT_TRUE(log_.isEmpty());
}
