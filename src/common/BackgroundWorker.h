// A component that runs one task on a fresh thread and delivers everything the task wants to
// tell the user interface (feedback, progress, synchronised calls, the end of the run) on the
// thread that owns the component, through a receiver object of its own.
#pragma once
#include <QObject>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace ostra {

class TBackgroundWorker;

// Event codes of the receiver: the window-message numbers counted from WM_USER.
constexpr int WM_USER = 1024;
constexpr int WM_WORKER_FEEDBACK = WM_USER + 1;      // posted feedback
constexpr int WM_WORKER_FEEDBACK_WAIT = WM_USER + 2; // feedback, the worker waits
constexpr int WM_WORKER_PROGRESS = WM_USER + 3;      // posted progress
constexpr int WM_WORKER_PROGRESS_WAIT = WM_USER + 4; // progress, the worker waits
constexpr int WM_WORKER_SYNCHRONIZE = WM_USER + 5;   // run a method on the owner thread
constexpr int WM_WORKER_COMPLETE = WM_USER + 6;      // end of run

using TWorkEvent = std::function<void(TBackgroundWorker *sender)>;
using TWorkCompleteEvent = std::function<void(TBackgroundWorker *sender, bool cancelled)>;
using TWorkProgressEvent = std::function<void(TBackgroundWorker *sender, int percent)>;
using TWorkFeedbackEvent =
    std::function<void(TBackgroundWorker *sender, int32_t feedbackId, int32_t feedbackValue)>;
using TThreadMethod = std::function<void()>;

class TBackgroundWorkerThread;

class TBackgroundWorker : public QObject {
public:
    explicit TBackgroundWorker(QObject *owner = nullptr);
    // Still working: cancels, releases every wait of the work and joins its thread.
    ~TBackgroundWorker() override;

    TBackgroundWorker(const TBackgroundWorker &) = delete;
    TBackgroundWorker &operator=(const TBackgroundWorker &) = delete;

    QThread::Priority Priority = QThread::NormalPriority;
    TWorkEvent OnWork;                 // runs on the worker thread
    TWorkCompleteEvent OnWorkComplete; // the others run on the owner thread
    TWorkProgressEvent OnWorkProgress;
    TWorkFeedbackEvent OnWorkFeedback;

    // Owner thread.
    void RunWorkerAsync();
    bool CancelWorkerAsync();
    // Pumps only this worker's own events while it works; with kill set, ends the whole process
    // once more than 3000 ms have passed. Returns whether it is still working (always false).
    bool WaitFor(bool kill);

    // Any thread.
    bool IsWorking() const { return working_.load(); }
    bool Cancelled() const { return cancelled_.load(); }

    // Worker thread only; calls from any other thread are ignored.
    bool CancellationPending() const { return pending_.load(); }
    void AcknowledgeCancellation();
    void ReportFeedback(int32_t feedbackId, int32_t feedbackValue);
    void ReportFeedbackWait(int32_t feedbackId, int32_t feedbackValue);
    void ReportProgress(int percent);
    void ReportProgressWait(int percent);
    void Synchronize(const TThreadMethod &method);

private:
    class Receiver;
    friend class Receiver;
    friend class TBackgroundWorkerThread;

    // A one-shot signal the worker thread waits on; Set also releases a wait when the owner
    // is gone, so a blocked work can finish.
    struct Signal {
        std::mutex m;
        std::condition_variable cv;
        bool set = false;
        void Reset();
        void Set();
        void Wait();
    };

    bool OnWorkerThread() const;
    void Post(int code, int32_t a = 0, int32_t b = 0, const TThreadMethod *method = nullptr);
    void PostAndWait(Signal &signal, int code, int32_t a, int32_t b, const TThreadMethod *method);
    void Dispatch(int code, int32_t a, int32_t b, const TThreadMethod *method);
    void RunBody();
    void Release();
    void ReleaseWaits();
    static void EndProcess();

    // Lives on the owner thread for the worker's whole life: every event of a run is queued
    // before that run's end-of-run event, so none is left over for the next run.
    std::unique_ptr<Receiver> receiver_;
    std::unique_ptr<TBackgroundWorkerThread> thread_;
    std::atomic<bool> working_{false}; // set from the start until the end of run is handled
    int dispatching_ = 0;              // owner-thread handlers running (owner thread only)
    std::shared_ptr<char> lifeToken_ = std::make_shared<char>(); // expires with the worker
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> pending_{false};
    std::atomic<bool> ownerGone_{false};
    Signal syncEvent_, feedbackEvent_, progressEvent_;

    // WaitFor sleeps on this until the worker posts something.
    std::mutex postMutex_;
    std::condition_variable postCv_;
    uint64_t postCount_ = 0;
};

} // namespace ostra
