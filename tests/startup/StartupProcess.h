// Helpers for tests that run real viewer and host processes: a private runtime and settings
// folder per test, event logs to wait on, and process starters.
#pragma once
#include "TestFiles.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>

namespace ostra::test {

// A small real picture, so that the viewer's own loading has something to show.
inline QByteArray TinyPng(QRgb colour = qRgb(200, 40, 40))
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

inline QStringList ReadLines(const QString &path)
{
    QString text = QString::fromUtf8(ReadAll(path));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// Waits until a line of the file equals `line` (or starts with it when prefix is set).
inline bool WaitForLine(const QString &path, const QString &line, int timeoutMs = 20000,
                        bool prefix = false)
{
    QElapsedTimer t;
    t.start();
    do {
        for (const QString &l : ReadLines(path))
            if (prefix ? l.startsWith(line) : l == line) return true;
        QThread::msleep(20);
    } while (t.elapsed() < timeoutMs);
    return false;
}

inline bool HasLine(const QString &path, const QString &line) { return ReadLines(path).contains(line); }

// Runtime folder (endpoints) and configuration folder (settings) of one test; the processes it
// starts inherit them.
class ProcessSandbox {
public:
    ProcessSandbox()
    {
        savedRuntime_ = qgetenv("XDG_RUNTIME_DIR");
        savedConfig_ = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_RUNTIME_DIR", runtime_.Path().toUtf8());
        qputenv("XDG_CONFIG_HOME", config_.Path().toUtf8());
    }
    ~ProcessSandbox()
    {
        for (auto &p : processes_) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
        qputenv("XDG_RUNTIME_DIR", savedRuntime_);
        qputenv("XDG_CONFIG_HOME", savedConfig_);
    }

    QString Trace(const QString &name) const { return files_.File(name + QStringLiteral(".trace")); }
    QString SettingsFile() const { return config_.File(QStringLiteral("Corvozip/Ostra/OstraZtCorvozip.ini")); }
    const TempFolder &Files() const { return files_; }

    // Starts a program with its event log in Trace(traceName).
    QProcess *Start(const QString &program, const QStringList &args, const QString &traceName)
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("OSTRA_TRACE_FILE"), Trace(traceName));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(program, args);
        EXPECT_TRUE(p->waitForStarted(10000)) << program.toStdString();
        processes_.push_back(std::move(p));
        return processes_.back().get();
    }

    QProcess *StartViewer(const QStringList &args, const QString &traceName)
    {
        return Start(BinDir() + QStringLiteral("/ostraview"), args, traceName);
    }

private:
    TempFolder runtime_;
    TempFolder config_;
    TempFolder files_;
    QByteArray savedRuntime_;
    QByteArray savedConfig_;
    std::vector<std::unique_ptr<QProcess>> processes_;
};

// Ends within timeoutMs with a normal exit and the given code.
inline ::testing::AssertionResult EndsWith(QProcess *p, int code, int timeoutMs = 15000)
{
    if (!p->waitForFinished(timeoutMs)) return ::testing::AssertionFailure() << "still running";
    if (p->exitStatus() != QProcess::NormalExit) return ::testing::AssertionFailure() << "crashed";
    if (p->exitCode() != code) return ::testing::AssertionFailure() << "exit code " << p->exitCode();
    return ::testing::AssertionSuccess();
}

} // namespace ostra::test
