// Stretches of rows of MCUs handed from the thread that reads the entropy-coded data to threads that
// turn them into pixels. They are finished in any order (each writes only its own MCUs of the
// picture); every one handed over is finished, and every thread joined, before the pipeline is gone.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace jpeg {

// A stretch of one row of MCUs as the entropy decoding leaves it.
struct McuRow {
    std::vector<int32_t> coefficients; // 64 per block, the blocks of each MCU in scan order
    int32_t mcuX = 0;                  // the first MCU's left pixel
    int32_t mcuY = 0;                  // the row's top pixel
    int32_t complete = 0;              // MCUs decoded whole
};

class RowPipeline {
public:
    // finish(row, thread) runs on the workers and, while it waits for a free row, on the calling
    // thread (thread 0); workers are numbered from 1.
    using Finish = std::function<void(const McuRow& row, int thread)>;

    RowPipeline(int workers, Finish finish);
    ~RowPipeline(); // finishes the rows handed over, then joins the workers
    RowPipeline(const RowPipeline&) = delete;
    RowPipeline& operator=(const RowPipeline&) = delete;

    // A row to fill, fresh or finished before; its coefficients keep their size and values.
    McuRow& acquire();
    // Hands a row from acquire() over to be finished.
    void handOver(McuRow& row);

private:
    void work(int thread);
    void finishWaitingRows();
    void stop();

    Finish finish_;
    size_t maxRows_;
    std::vector<std::unique_ptr<McuRow>> rows_;
    std::deque<McuRow*> free_;
    std::deque<McuRow*> filled_;
    std::mutex mutex_;
    std::condition_variable filledOrClosing_;
    std::condition_variable freed_;
    bool closing_ = false;
    std::vector<std::thread> workers_;
};

} // namespace jpeg
