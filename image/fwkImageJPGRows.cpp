/*
 * Rows circulate between the calling thread and the workers: acquire() gives one out, handOver()
 * queues it in filled_, and after finish_ has run it can be filled again. One mutex guards both
 * queues and closing_, but it is released around finish_, which may therefore run on several
 * threads at once.
 */
#include "image/fwkImageJPGRows.h"

namespace jpeg {

RowPipeline::RowPipeline(int workers, Finish finish)
    : finish_(std::move(finish)), maxRows_(size_t(2 * workers + 2))
{
    workers_.reserve(size_t(workers));
    try {
        for (int i = 1; i <= workers; ++i)
            workers_.emplace_back([this, i] { work(i); });
    } catch (...) {
        // A constructor that throws gets no destructor call, and destroying a joinable thread
        // terminates the program, so the threads already started are joined here.
        stop();
        throw;
    }
}

RowPipeline::~RowPipeline()
{
    finishWaitingRows();
    stop();
}

void RowPipeline::stop()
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

void RowPipeline::work(int thread)
{
    std::unique_lock lock(mutex_);
    for (;;) {
        filledOrClosing_.wait(lock, [this] { return !filled_.empty() || closing_; });
        // Closing ends a worker only when the queue is empty, so rows still queued get finished.
        if (filled_.empty())
            return;
        McuRow* row = filled_.front();
        filled_.pop_front();
        lock.unlock();
        finish_(*row, thread);
        lock.lock();
        free_.push_back(row);
        freed_.notify_one();
    }
}

// The calling thread finishes what no worker has taken yet rather than wait for them.
void RowPipeline::finishWaitingRows()
{
    std::unique_lock lock(mutex_);
    while (!filled_.empty()) {
        McuRow* row = filled_.front();
        filled_.pop_front();
        lock.unlock();
        finish_(*row, 0);
        lock.lock();
        free_.push_back(row);
    }
}

McuRow& RowPipeline::acquire()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        if (!free_.empty()) {
            McuRow* row = free_.front();
            free_.pop_front();
            return *row;
        }
        if (rows_.size() < maxRows_) {
            rows_.push_back(std::make_unique<McuRow>());
            return *rows_.back();
        }
        // At the limit (10 rows for 4 workers) the caller finishes a queued row itself and reuses
        // it without passing it through free_; it sleeps only when nothing is queued.
        if (!filled_.empty()) {
            McuRow* row = filled_.front();
            filled_.pop_front();
            lock.unlock();
            finish_(*row, 0);
            return *row;
        }
        freed_.wait(lock);
    }
}

void RowPipeline::handOver(McuRow& row)
{
    {
        std::lock_guard lock(mutex_);
        filled_.push_back(&row);
    }
    filledOrClosing_.notify_one();
}

} // namespace jpeg
