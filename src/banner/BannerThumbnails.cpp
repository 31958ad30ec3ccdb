// Runs the banner's thumbnail jobs one after another on a thread of its own.
#include "banner/BannerThumbnails.h"

namespace ostra {

TThumbnailPool::TThumbnailPool(TRun run) : run_(std::move(run)), thread_([this] { Loop(); }) {}

TThumbnailPool::~TThumbnailPool()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    AbortAll();
    wake_.notify_all();
    thread_.join();
}

void TThumbnailPool::Post(std::unique_ptr<TThumbnailJob> job)
{
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void TThumbnailPool::AbortAll()
{
    std::lock_guard lock(mutex_);
    if (running_) running_->Abort = true;
    for (auto &job : queue_) job->Abort = true;
}

void TThumbnailPool::Loop()
{
    for (;;) {
        std::unique_ptr<TThumbnailJob> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return; // stopping with nothing left
            job = std::move(queue_.front());
            queue_.pop_front();
            running_ = job.get();
        }
        // An aborted job still runs: it skips its decode but settles the strip's bookkeeping.
        run_(*job);
        {
            std::lock_guard lock(mutex_);
            running_ = nullptr;
        }
    }
}

} // namespace ostra
