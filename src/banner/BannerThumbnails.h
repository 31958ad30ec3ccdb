// The banner's thumbnail worker: one thread that runs the drawing jobs of the film strip in the
// order they were posted. Each job carries its own abort flag, so the banner can drop its jobs
// without touching the loader's decode, and the pool's owner waits for nothing but its own
// thread when it goes.
#pragma once
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace ostra {

struct TThumbnailJob {
    int Index = 0;     // list entry
    int Slot = 0;      // strip slot it is drawn into
    QString File;      // taken on the window thread when the job was made
    bool ListMode = false;
    std::atomic<bool> Abort{false};
};

class TThumbnailPool {
public:
    // `run` does one job on the pool's thread, also an aborted one (it skips the decode).
    using TRun = std::function<void(TThumbnailJob &)>;
    explicit TThumbnailPool(TRun run);
    ~TThumbnailPool(); // aborts every job and joins the thread
    TThumbnailPool(const TThumbnailPool &) = delete;
    TThumbnailPool &operator=(const TThumbnailPool &) = delete;

    void Post(std::unique_ptr<TThumbnailJob> job);
    // Asks the running job and the waiting ones to stop; each still runs to settle its end.
    void AbortAll();

private:
    void Loop();

    TRun run_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::unique_ptr<TThumbnailJob>> queue_;
    TThumbnailJob *running_ = nullptr; // guarded by mutex_
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace ostra
