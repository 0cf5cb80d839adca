#include "image/fwkImageJPGStretches.h"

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

void StretchPipeline::work(int thread)
{
    std::unique_lock lock(mutex_);
    for (;;) {
        filledOrClosing_.wait(lock, [this] { return !filled_.empty() || closing_; });
        if (filled_.empty())
            return;
        McuStretch* stretch = filled_.front();
        filled_.pop_front();
        lock.unlock();
        finish_(*stretch, thread);
        lock.lock();
        free_.push_back(stretch);
        freed_.notify_one();
    }
}

// The calling thread finishes what no worker has taken yet rather than wait for them.
void StretchPipeline::finishWaitingStretches()
{
    std::unique_lock lock(mutex_);
    while (!filled_.empty()) {
        McuStretch* stretch = filled_.front();
        filled_.pop_front();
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
            McuStretch* stretch = filled_.front();
            filled_.pop_front();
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
    }
    filledOrClosing_.notify_one();
}

} // namespace jpeg
