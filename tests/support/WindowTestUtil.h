// Helpers shared by the tests that drive a real main window on the offscreen platform.
#pragma once
#include <QColor>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QString>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace ostra::test {

// The private folder the test program's settings, cache and endpoints (see Sandbox.h) live in;
// each test program defines it.
QString SandboxFolder();

// Waits (handling events) until `done` holds; false after `ms`.
inline bool WaitUntil(const std::function<bool()> &done, int ms = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

// A picture of w x h filled with one colour, saved in the format of its extension.
inline QString WritePicture(const QString &path, int w, int h, QColor color = QColor(200, 60, 40))
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    EXPECT_TRUE(image.save(path)) << path.toStdString();
    return path;
}

} // namespace ostra::test
