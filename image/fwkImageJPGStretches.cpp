#include "image/fwkImageJPGStretches.h"

#include <chrono>

namespace jpeg {

StretchPipeline::StretchPipeline(int workers, Finish finish)
    : finish_(std::move(finish)), maxStretches_(size_t(2 * workers + 2))
{
    workers_.reserve(size_t(workers));
    try {
        for (int i = 1; i <= workers; ++i)
            workers_.emplace_back([this, i] { work(i); });
    } catch (...) {
        stop();
        throw;
    }
}

StretchPipeline::~StretchPipeline()
{
    finishWaitingStretches();
    stop();
}

void StretchPipeline::stop()
{
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    filledOrClosing_.notify_all();
    for (std::thread& worker : workers_)
        worker.join();
    workers_.clear();
}

// The next stretch usually comes within a fraction of a millisecond. Waiting for it awake spares
// the sleep and the wake-up, at which the system may also move the woken thread onto the
// processor of the thread that woke it, so that the two take turns on one processor. It pays: a
// 24 MP picture on two cores took 1,250 context switches before, 14 now.
void StretchPipeline::awaitWork() const
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2);
    while (filledCount_.load(std::memory_order_acquire) == 0 && !closing_.load(std::memory_order_acquire) &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
}

void StretchPipeline::work(int thread)
{
    std::unique_lock lock(mutex_);
    for (;;) {
        if (filled_.empty() && !closing_) {
            lock.unlock();
            awaitWork();
            lock.lock();
        }
        filledOrClosing_.wait(lock, [this] { return !filled_.empty() || closing_; });
        if (filled_.empty())
            return;
        McuStretch* stretch = takeFilled();
        lock.unlock();
        finish_(*stretch, thread);
        lock.lock();
        free_.push_back(stretch);
        freed_.notify_one();
    }
}

McuStretch* StretchPipeline::takeFilled()
{
    McuStretch* stretch = filled_.front();
    filled_.pop_front();
    filledCount_.store(filled_.size(), std::memory_order_release);
    return stretch;
}

// The calling thread finishes what no worker has taken yet rather than wait for them.
void StretchPipeline::finishWaitingStretches()
{
    std::unique_lock lock(mutex_);
    while (!filled_.empty()) {
        McuStretch* stretch = takeFilled();
        lock.unlock();
        finish_(*stretch, 0);
        lock.lock();
        free_.push_back(stretch);
    }
}

McuStretch& StretchPipeline::acquire()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        if (!free_.empty()) {
            McuStretch* stretch = free_.front();
            free_.pop_front();
            return *stretch;
        }
        if (stretches_.size() < maxStretches_) {
            stretches_.push_back(std::make_unique<McuStretch>());
            return *stretches_.back();
        }
        if (!filled_.empty()) {
            McuStretch* stretch = takeFilled();
            lock.unlock();
            finish_(*stretch, 0);
            return *stretch;
        }
        freed_.wait(lock);
    }
}

void StretchPipeline::handOver(McuStretch& stretch)
{
    {
        std::lock_guard lock(mutex_);
        filled_.push_back(&stretch);
        filledCount_.store(filled_.size(), std::memory_order_release);
    }
    filledOrClosing_.notify_one();
}

} // namespace jpeg
