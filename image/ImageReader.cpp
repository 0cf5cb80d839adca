#include "image/ImageReader.h"

namespace {

// A fetch after a seek asks for one block of the data file layer; each fetch that goes on where the
// last one ended asks for twice as much, up to the window's size. What is fetched is then at most
// twice what the decoder passed over, plus one small fetch per seek.
constexpr int32_t kFirstFetch = 4096;
constexpr int32_t kWindowSize = 256 * 1024;
// A read asked this large goes straight to the caller even when the next fetch would be larger, also
// where the end of the data cuts it short: through the window it would be copied twice, and in a fresh
// process each 4 KB of the window written for the first time is a page fault (10 us on the project's
// machine; the JPEG decoder's 64 KB reads faulted most of the window in, 1 MP 4:4:4 and grey in
// picture_tools_bench).
constexpr int32_t kLargeRead = 64 * 1024;

} // namespace

int32_t ImageReader::fetch(uint8_t* out, int64_t at, int32_t count)
{
    if (at != filePosition_) {
        if (!SeekDataFile(handle_, int32_t(at))) {
            dataEnd_ = std::min(dataEnd_, at);
            return 0;
        }
        filePosition_ = at;
    }
    const int32_t got = std::max(ReadDataFileBytes(handle_, out, count), 0);
    filePosition_ += got;
    if (got < count)
        dataEnd_ = std::min(dataEnd_, filePosition_);
    return got;
}

int32_t ImageReader::readFromFile(uint8_t* out, int32_t count)
{
    int32_t done = 0;
    for (;;) {
        const int64_t end = std::min<int64_t>(size_, dataEnd_);
        if (done == count || position_ >= end)
            break;
        if (position_ >= windowStart_ && position_ < windowEnd_) {
            const int32_t n = int32_t(std::min<int64_t>(count - done, windowEnd_ - position_));
            std::memcpy(out + done, window_.get() + (position_ - windowStart_), size_t(n));
            position_ += n;
            done += n;
            continue;
        }
        fetchSize_ = position_ == filePosition_ && fetchSize_ > 0 ? std::min(2 * fetchSize_, kWindowSize)
                                                                 : kFirstFetch;
        const int32_t wanted = int32_t(std::min<int64_t>(count - done, end - position_));
        if (wanted >= fetchSize_ || count >= kLargeRead) {
            // Large reads go straight to the caller; the window keeps what it held.
            const int32_t got = fetch(out + done, position_, wanted);
            position_ += got;
            done += got;
            if (got == 0)
                break;
            continue;
        }
        if (!window_)
            window_ = std::make_unique_for_overwrite<uint8_t[]>(size_t(kWindowSize));
        const int32_t want = int32_t(std::min<int64_t>(fetchSize_, end - position_));
        const int32_t got = fetch(window_.get(), position_, want);
        windowStart_ = position_;
        windowEnd_ = position_ + got;
        if (got == 0)
            break;
    }
    return done;
}
