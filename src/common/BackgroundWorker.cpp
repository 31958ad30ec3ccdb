#include "common/BackgroundWorker.h"

#include <QCoreApplication>
#include <QEvent>
#include <chrono>
#include <unistd.h>

namespace ostra {

namespace {

// The worker whose run body executes on this thread; decides which calls count as "from the
// worker thread".
thread_local const TBackgroundWorker *tlsRunningWorker = nullptr;

class WorkerEvent : public QEvent {
public:
    WorkerEvent(int code, int32_t a, int32_t b, const TThreadMethod *method)
        : QEvent(static_cast<QEvent::Type>(code)), A(a), B(b), Method(method)
    {
    }
    int32_t A;
    int32_t B;
    const TThreadMethod *Method;
};

bool IsWorkerCode(int code)
{
    return code >= WM_WORKER_FEEDBACK && code <= WM_WORKER_COMPLETE;
}

} // namespace

class TBackgroundWorkerThread : public QThread {
public:
    explicit TBackgroundWorkerThread(TBackgroundWorker *worker) : worker_(worker) {}

protected:
    void run() override { worker_->RunBody(); }

private:
    TBackgroundWorker *worker_;
};

class TBackgroundWorker::Receiver : public QObject {
public:
    explicit Receiver(TBackgroundWorker *worker) : worker_(worker) {}

    bool event(QEvent *e) override
    {
        const int code = static_cast<int>(e->type());
        if (!IsWorkerCode(code)) return QObject::event(e);
        if (!worker_) return true; // the worker is gone
        auto *we = static_cast<WorkerEvent *>(e);
        ++worker_->dispatching_;
        worker_->Dispatch(code, we->A, we->B, we->Method);
        // A handler that freed the worker left worker_ cleared.
        if (worker_) --worker_->dispatching_;
        return true;
    }

    void Orphan()
    {
        worker_ = nullptr;
        deleteLater();
    }

private:
    TBackgroundWorker *worker_;
};

void TBackgroundWorker::Signal::Reset()
{
    std::lock_guard lock(m);
    set = false;
}

void TBackgroundWorker::Signal::Set()
{
    {
        std::lock_guard lock(m);
        set = true;
    }
    cv.notify_all();
}

void TBackgroundWorker::Signal::Wait()
{
    std::unique_lock lock(m);
    cv.wait(lock, [this] { return set; });
}

TBackgroundWorker::TBackgroundWorker(QObject *owner)
    : QObject(owner), receiver_(std::make_unique<Receiver>(this))
{
}

TBackgroundWorker::~TBackgroundWorker()
{
    if (working_.load() && thread_) {
        // A thread cannot be killed safely in C++ (it may hold locks or half-written state), so
        // the work is asked to stop, every wait it may be blocked in is released, and the
        // thread is joined. Its end-of-run event dies with the receiver: no completion follows.
        pending_ = true;
        ReleaseWaits();
        thread_->wait();
    }
    thread_.reset();
    working_ = false;
    // A handler may free its worker; the receiver is then still inside its own event.
    if (dispatching_ > 0)
        receiver_.release()->Orphan();
    else
        receiver_.reset();
}

void TBackgroundWorker::ReleaseWaits()
{
    ownerGone_ = true;
    syncEvent_.Set();
    feedbackEvent_.Set();
    progressEvent_.Set();
}

bool TBackgroundWorker::OnWorkerThread() const
{
    return tlsRunningWorker == this;
}

void TBackgroundWorker::RunWorkerAsync()
{
    if (working_.load() || OnWorkerThread()) return;
    cancelled_ = false;
    pending_ = false;
    ownerGone_ = false;
    working_ = true;
    try {
        thread_ = std::make_unique<TBackgroundWorkerThread>(this);
        thread_->start(Priority);
        // A thread that could not be created is neither running nor finished.
        if (!thread_->isRunning() && !thread_->isFinished()) Release();
    } catch (...) {
        Release();
    }
}

bool TBackgroundWorker::CancelWorkerAsync()
{
    if (!working_.load()) return false;
    pending_ = true;
    return true;
}

void TBackgroundWorker::AcknowledgeCancellation()
{
    if (!OnWorkerThread()) return;
    cancelled_ = true;
    pending_ = false;
}

void TBackgroundWorker::ReportFeedback(int32_t feedbackId, int32_t feedbackValue)
{
    if (!OnWorkerThread()) return;
    Post(WM_WORKER_FEEDBACK, feedbackId, feedbackValue);
}

void TBackgroundWorker::ReportFeedbackWait(int32_t feedbackId, int32_t feedbackValue)
{
    if (!OnWorkerThread()) return;
    PostAndWait(feedbackEvent_, WM_WORKER_FEEDBACK_WAIT, feedbackId, feedbackValue, nullptr);
}

void TBackgroundWorker::ReportProgress(int percent)
{
    if (!OnWorkerThread()) return;
    Post(WM_WORKER_PROGRESS, percent);
}

void TBackgroundWorker::ReportProgressWait(int percent)
{
    if (!OnWorkerThread()) return;
    PostAndWait(progressEvent_, WM_WORKER_PROGRESS_WAIT, percent, 0, nullptr);
}

void TBackgroundWorker::Synchronize(const TThreadMethod &method)
{
    // From the owner thread this would wait for itself forever.
    if (!OnWorkerThread()) return;
    PostAndWait(syncEvent_, WM_WORKER_SYNCHRONIZE, 0, 0, &method);
}

void TBackgroundWorker::Post(int code, int32_t a, int32_t b, const TThreadMethod *method)
{
    QCoreApplication::postEvent(receiver_.get(), new WorkerEvent(code, a, b, method));
    {
        std::lock_guard lock(postMutex_);
        ++postCount_;
    }
    postCv_.notify_all();
}

void TBackgroundWorker::PostAndWait(Signal &signal, int code, int32_t a, int32_t b,
                                    const TThreadMethod *method)
{
    signal.Reset();
    // Checked after the reset: a destructor that released the waits before it would otherwise
    // leave this wait without anyone to end it.
    if (ownerGone_.load()) return;
    Post(code, a, b, method);
    signal.Wait();
}

void TBackgroundWorker::Dispatch(int code, int32_t a, int32_t b, const TThreadMethod *method)
{
    // A handler may free the worker; the waiting signal is then already released.
    const std::weak_ptr<char> alive = lifeToken_;
    auto release = [&alive](Signal &signal) {
        if (!alive.expired()) signal.Set();
    };
    switch (code) {
    case WM_WORKER_FEEDBACK:
        if (OnWorkFeedback) OnWorkFeedback(this, a, b);
        break;
    case WM_WORKER_FEEDBACK_WAIT:
        if (OnWorkFeedback) OnWorkFeedback(this, a, b);
        release(feedbackEvent_);
        break;
    case WM_WORKER_PROGRESS:
        if (OnWorkProgress) OnWorkProgress(this, a);
        break;
    case WM_WORKER_PROGRESS_WAIT:
        if (OnWorkProgress) OnWorkProgress(this, a);
        release(progressEvent_);
        break;
    case WM_WORKER_SYNCHRONIZE:
        if (method && *method) (*method)();
        release(syncEvent_);
        break;
    case WM_WORKER_COMPLETE:
        Release();
        if (OnWorkComplete) OnWorkComplete(this, a != 0);
        break;
    default:
        break;
    }
}

void TBackgroundWorker::RunBody()
{
    tlsRunningWorker = this;
    if (OnWork) {
        try {
            OnWork(this);
        } catch (...) {
            // The work failed: the run ends as a cancelled one.
            AcknowledgeCancellation();
        }
    }
    const bool cancelled = cancelled_.load();
    tlsRunningWorker = nullptr;
    Post(WM_WORKER_COMPLETE, cancelled ? 1 : 0);
}

void TBackgroundWorker::Release()
{
    if (thread_) {
        thread_->wait();
        thread_.reset();
    }
    working_ = false;
}

void TBackgroundWorker::EndProcess()
{
    _exit(0);
}

bool TBackgroundWorker::WaitFor(bool kill)
{
    if (OnWorkerThread() || QThread::currentThread() != receiver_->thread()) return IsWorking();
    const auto start = std::chrono::steady_clock::now();
    while (working_.load()) {
        uint64_t seen;
        {
            std::lock_guard lock(postMutex_);
            seen = postCount_;
        }
        // Only this worker's own events: the owner's other events stay queued.
        QCoreApplication::sendPostedEvents(receiver_.get(), 0);
        if (!working_.load()) break;
        if (kill && std::chrono::steady_clock::now() - start > std::chrono::milliseconds(3000))
            EndProcess();
        std::unique_lock lock(postMutex_);
        postCv_.wait_for(lock, std::chrono::milliseconds(20), [&] { return postCount_ != seen; });
    }
    return working_.load();
}

} // namespace ostra
