// Stretches of MCUs handed from the thread that reads the entropy-coded data to threads that
// turn them into pixels. They are finished in any order (each writes only its own MCUs of the
// picture); every one handed over is finished, and every thread joined, before the pipeline is gone.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace jpeg {

// A stretch of MCUs in raster order as the entropy decoding leaves it: each block of each MCU in
// scan order as words: F(0, 0) dequantised, then for each other coefficient that is not zero its
// value before dequantisation times 256 plus its position in zig-zag order, then a word 0.
struct McuStretch {
    std::vector<int32_t> words;
    int32_t mcuX = 0;     // where the first MCU goes
    int32_t mcuY = 0;
    int32_t complete = 0; // MCUs decoded whole
};

class StretchPipeline {
public:
    // finish(stretch, thread) runs on the workers and, while it waits for a free stretch, on the calling
    // thread (thread 0); workers are numbered from 1.
    using Finish = std::function<void(const McuStretch& stretch, int thread)>;

    StretchPipeline(int workers, Finish finish);
    ~StretchPipeline(); // finishes the stretches handed over, then joins the workers
    StretchPipeline(const StretchPipeline&) = delete;
    StretchPipeline& operator=(const StretchPipeline&) = delete;

    // A stretch to fill, fresh or finished before; its coefficients keep their size and values.
    McuStretch& acquire();
    // Hands a stretch from acquire() over to be finished.
    void handOver(McuStretch& stretch);

private:
    void work(int thread);
    void awaitWork() const;
    McuStretch* takeFilled(); // the first filled stretch, with the lock held
    void finishWaitingStretches();
    void stop();

    Finish finish_;
    size_t maxStretches_;
    std::vector<std::unique_ptr<McuStretch>> stretches_;
    std::deque<McuStretch*> free_;
    std::deque<McuStretch*> filled_;
    std::atomic<size_t> filledCount_{0}; // filled_.size(), read without the lock
    std::mutex mutex_;
    std::condition_variable filledOrClosing_;
    std::condition_variable freed_;
    std::atomic<bool> closing_{false};
    std::vector<std::thread> workers_;
};

} // namespace jpeg
