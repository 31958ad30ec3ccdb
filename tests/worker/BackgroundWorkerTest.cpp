/*
 * Exercises TBackgroundWorker, whose OnWork runs on a thread other than the application's while
 * its feedback, progress, Synchronize calls and completion are delivered back on the owner thread.
 * Each test attaches a Recorder to the three owner-side handlers, so it can compare the exact
 * sequence of events and see whether any arrived off the application thread. The tests cover
 * ordering across waiting and non-waiting reports, repeated and overlapping starts, cancellation
 * and its acknowledgement, exceptions, destruction mid-run, handlers that delete the worker, and
 * the closing wait that ends the process. Most of them drive delivery through WaitFor(false),
 * which pumps the worker's queued events until the run ends.
 */
#include "common/BackgroundWorker.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>
#include <chrono>
#include <semaphore>
#include <stdexcept>
#include <string>
#include <vector>

using namespace ostra;

namespace {

// Records every owner-side event with the thread it arrived on.
struct Recorder {
    std::vector<std::string> events;
    // Set as soon as any event arrives on a thread other than the application's and never cleared,
    // so a single stray delivery fails the check.
    bool offThread = false;

    // Replaces all three handlers and captures this, so the Recorder must outlive the worker's
    // last delivery.
    void Attach(TBackgroundWorker &w)
    {
        w.OnWorkFeedback = [this](TBackgroundWorker *, int32_t id, int32_t value) {
            Note("feedback " + std::to_string(id) + "," + std::to_string(value));
        };
        w.OnWorkProgress = [this](TBackgroundWorker *, int percent) {
            Note("progress " + std::to_string(percent));
        };
        w.OnWorkComplete = [this](TBackgroundWorker *, bool cancelled) {
            Note(cancelled ? "complete cancelled" : "complete");
        };
    }
    void Note(const std::string &e)
    {
        if (QThread::currentThread() != qApp->thread()) offThread = true;
        events.push_back(e);
    }
};

} // namespace

TEST(BackgroundWorker, DeliversEveryEventOnTheOwnerThreadInOrder)
{
    TBackgroundWorker w;
    Recorder rec;
    rec.Attach(w);
    bool syncRanOnOwner = false;
    bool workSawSyncResult = false;
    // Runs on the worker thread and mixes non-waiting and waiting reports, so the expected list
    // proves they keep their order relative to each other and to the Synchronize call.
    w.OnWork = [&](TBackgroundWorker *sender) {
        EXPECT_EQ(sender, &w);
        EXPECT_NE(QThread::currentThread(), qApp->thread());
        sender->ReportFeedback(1, 10);
        sender->ReportProgress(25);
        sender->ReportFeedbackWait(2, 20);
        sender->ReportProgressWait(50);
        // The lambda runs on the owner thread while the work waits, and its Note lands in the same
        // list between the second progress report and the third feedback.
        sender->Synchronize([&] {
            syncRanOnOwner = QThread::currentThread() == qApp->thread();
            rec.Note("sync");
        });
        workSawSyncResult = syncRanOnOwner; // the call returned only after the method ran
        sender->ReportFeedback(3, -1);
    };
    w.RunWorkerAsync();
    // The work cannot finish before the owner pumps its waiting reports, so IsWorking is still
    // true here.
    EXPECT_TRUE(w.IsWorking());
    // Processes the worker's queued events on this thread until the run ends, and returns false
    // for this run, which was not cancelled.
    EXPECT_FALSE(w.WaitFor(false));
    EXPECT_FALSE(w.IsWorking());
    EXPECT_FALSE(rec.offThread);
    EXPECT_TRUE(workSawSyncResult);
    const std::vector<std::string> expected = {"feedback 1,10", "progress 25", "feedback 2,20",
                                               "progress 50",   "sync",        "feedback 3,-1",
                                               "complete"};
    // The completion comes last, after every report the work queued.
    EXPECT_EQ(rec.events, expected);

    // A second run gets a fresh thread and the same delivery.
    rec.events.clear();
    w.OnWork = [](TBackgroundWorker *sender) { sender->ReportFeedback(7, 7); };
    // Reusing the worker needs no reset, and the Recorder's handlers stay attached.
    w.RunWorkerAsync();
    w.WaitFor(false);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"feedback 7,7", "complete"}));
}

TEST(BackgroundWorker, StartWhileWorkingDoesNothingAndCancelEndsTheRunCancelled)
{
    TBackgroundWorker w;
    Recorder rec;
    rec.Attach(w);
    std::atomic<int> runs{0};
    // Released once the work is running, so the second RunWorkerAsync is certain to meet a busy
    // worker.
    std::binary_semaphore started{0};
    w.OnWork = [&](TBackgroundWorker *sender) {
        ++runs;
        started.release();
        while (!sender->CancellationPending()) QThread::msleep(1);
        sender->AcknowledgeCancellation();
    };
    w.RunWorkerAsync();
    started.acquire();
    w.RunWorkerAsync(); // ignored: already working
    EXPECT_TRUE(w.IsWorking());
    // Returns true because a run is active; the idle test shows it returns false otherwise.
    EXPECT_TRUE(w.CancelWorkerAsync());
    w.WaitFor(false);
    EXPECT_EQ(runs.load(), 1);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"complete cancelled"}));
    // Cancelled still holds the last run's outcome after WaitFor returns.
    EXPECT_TRUE(w.Cancelled());

    // The next run starts with the flags cleared.
    rec.events.clear();
    // Proves the pending flag left by the previous cancel was cleared when this run started.
    w.OnWork = [](TBackgroundWorker *sender) { EXPECT_FALSE(sender->CancellationPending()); };
    w.RunWorkerAsync();
    w.WaitFor(false);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"complete"}));
}

TEST(BackgroundWorker, IdleWorkerCancelAndWaitReturnAtOnce)
{
    TBackgroundWorker w;
    EXPECT_FALSE(w.IsWorking());
    // With no run, the cancel request is refused and leaves no pending flag behind.
    EXPECT_FALSE(w.CancelWorkerAsync());
    EXPECT_FALSE(w.CancellationPending());
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(w.WaitFor(false));
    // Even the closing wait returns at once when idle. The 500 ms bound only allows for
    // scheduling, unlike the three seconds the death test measures for a stuck run.
    EXPECT_FALSE(w.WaitFor(true));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(500));
}

TEST(BackgroundWorker, WorkerOnlyCallsAreIgnoredFromOtherThreads)
{
    TBackgroundWorker w;
    Recorder rec;
    rec.Attach(w);
    bool syncRan = false;
    std::binary_semaphore go{0};
    // Holds the work on the semaphore, so the worker-only calls below are made while a run is
    // active.
    w.OnWork = [&](TBackgroundWorker *) { go.acquire(); };
    w.RunWorkerAsync();
    // Sets the pending flag, which the ignored AcknowledgeCancellation below must leave untouched.
    w.CancelWorkerAsync();
    // From the owner thread: no event is queued, the pending flag stays, nothing blocks.
    w.ReportFeedback(1, 1);
    w.ReportFeedbackWait(2, 2);
    w.ReportProgress(3);
    w.ReportProgressWait(4);
    w.Synchronize([&] { syncRan = true; });
    w.AcknowledgeCancellation();
    EXPECT_TRUE(w.CancellationPending());
    go.release();
    w.WaitFor(false);
    // Called from the owner thread, Synchronize did not run its lambda at all, not even inline.
    EXPECT_FALSE(syncRan);
    // The run did not acknowledge, so it is not reported as cancelled.
    EXPECT_EQ(rec.events, (std::vector<std::string>{"complete"}));
}

TEST(BackgroundWorker, ExceptionInTheWorkEndsAsCancelledRun)
{
    TBackgroundWorker w;
    Recorder rec;
    rec.Attach(w);
    w.OnWork = [](TBackgroundWorker *sender) {
        sender->ReportFeedback(1, 1);
        // The exception escapes OnWork. The feedback already queued is still delivered, and the
        // run then ends as cancelled.
        throw std::runtime_error("decode failed");
    };
    w.RunWorkerAsync();
    w.WaitFor(false);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"feedback 1,1", "complete cancelled"}));
}

TEST(BackgroundWorker, WaitForPumpsOnlyTheWorkersOwnEvents)
{
    // Another object on the owner thread with an event queued before the wait.
    class Other : public QObject {
    public:
        int seen = 0;
        bool event(QEvent *e) override
        {
            if (e->type() == QEvent::User) {
                ++seen;
                return true;
            }
            return QObject::event(e);
        }
    } other;
    // Posted before the worker starts, so it sits ahead of the worker's events in the owner's
    // queue; WaitFor must deliver the later worker events and leave this one waiting.
    QCoreApplication::postEvent(&other, new QEvent(QEvent::User));

    TBackgroundWorker w;
    Recorder rec;
    rec.Attach(w);
    w.OnWork = [](TBackgroundWorker *sender) {
        sender->ReportFeedbackWait(5, 5); // would never return if WaitFor did not pump it
    };
    w.RunWorkerAsync();
    w.WaitFor(false);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"feedback 5,5", "complete"}));
    EXPECT_EQ(other.seen, 0);
    // Delivers the held event explicitly to show it was kept rather than dropped.
    QCoreApplication::sendPostedEvents(&other, 0);
    EXPECT_EQ(other.seen, 1);
}

TEST(BackgroundWorker, CompletionArrivesThroughTheOrdinaryEventLoop)
{
    TBackgroundWorker w;
    Recorder rec;
    rec.Attach(w);
    w.OnWork = [](TBackgroundWorker *sender) { sender->ReportProgress(100); };
    w.RunWorkerAsync();
    const auto t0 = std::chrono::steady_clock::now();
    // Pumps with the ordinary event loop instead of WaitFor, with a ten-second bound so a lost
    // completion fails the test instead of hanging it. The check below shows the completion had
    // been delivered by the time IsWorking turned false.
    while (w.IsWorking() && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(10))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"progress 100", "complete"}));
}

TEST(BackgroundWorker, DestructionWhileWorkingStopsTheWorkWithoutCompletion)
{
    // One work polls for cancellation, the other is blocked in Synchronize on an owner that
    // never pumps: destruction must end both and call no completion.
    for (bool blockedInSync : {false, true}) {
        SCOPED_TRACE(blockedInSync);
        // Declared outside the worker's scope, so it outlives the worker and can show that no
        // handler fired after destruction.
        Recorder rec;
        std::atomic<bool> workEnded{false};
        std::binary_semaphore started{0};
        {
            TBackgroundWorker w;
            rec.Attach(w);
            w.OnWork = [&](TBackgroundWorker *sender) {
                started.release();
                if (blockedInSync)
                    sender->Synchronize([&] { rec.Note("sync"); });
                else
                    while (!sender->CancellationPending()) QThread::msleep(1);
                workEnded = true;
            };
            w.RunWorkerAsync();
            started.acquire();
            if (blockedInSync) QThread::msleep(20); // let it post and block
        }
        // The destructor returned only after the work function had returned, in both cases; in the
        // polling case this means destruction set the flag being polled.
        EXPECT_TRUE(workEnded.load());
        // Any event the destroyed worker had left queued would be delivered here, so the empty
        // list shows that none reached the handlers.
        QCoreApplication::processEvents();
        EXPECT_TRUE(rec.events.empty());
    }
}

TEST(BackgroundWorker, HandlersMayFreeTheWorker)
{
    // The owner frees the worker from its own handlers: the completion, and a feedback the
    // work waits for.
    for (bool inFeedback : {false, true}) {
        SCOPED_TRACE(inFeedback);
        auto *w = new TBackgroundWorker;
        bool freed = false;
        // The work blocks in ReportFeedbackWait, so in the feedback case the worker is freed while
        // its work thread is still waiting on it.
        w->OnWork = [](TBackgroundWorker *sender) { sender->ReportFeedbackWait(1, 1); };
        // Deletes through the sender pointer the handler receives, which is the same object as w.
        auto free = [&](TBackgroundWorker *sender) {
            delete sender;
            freed = true;
        };
        if (inFeedback)
            w->OnWorkFeedback = [&](TBackgroundWorker *s, int32_t, int32_t) { free(s); };
        else
            w->OnWorkComplete = [&](TBackgroundWorker *s, bool) { free(s); };
        w->RunWorkerAsync();
        const auto t0 = std::chrono::steady_clock::now();
        while (!freed && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(10))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_TRUE(freed);
        // Flushes any deferred deletions before the next iteration creates a new worker.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST(BackgroundWorkerDeathTest, ClosingWaitEndsTheProcessAfterThreeSeconds)
{
    // The threadsafe style re-runs the test binary for the child, which suits a process that
    // already has threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto t0 = std::chrono::steady_clock::now();
    // Passes only if the child exits with code 0 during WaitFor(true); reaching std::exit(3) would
    // mean the wait had returned.
    EXPECT_EXIT(
        {
            TBackgroundWorker w;
            w.OnWork = [](TBackgroundWorker *) {
                // The work ignores cancellation, so only the closing wait's time limit can end the
                // child.
                for (;;) QThread::msleep(50); // never looks at the cancel flag
            };
            w.RunWorkerAsync();
            w.CancelWorkerAsync();
            w.WaitFor(true);
            std::fprintf(stderr, "WaitFor returned\n");
            std::exit(3);
        },
        ::testing::ExitedWithCode(0), "");
    const auto elapsed = std::chrono::steady_clock::now() - t0;
    // At least three seconds passed before the child ended; the upper bound leaves room for
    // starting the re-executed child.
    EXPECT_GE(elapsed, std::chrono::milliseconds(3000));
    EXPECT_LT(elapsed, std::chrono::milliseconds(15000));
}
