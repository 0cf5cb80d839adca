#include "image/fwkImageJPGScan.h"

#include <sched.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>
#include <deque>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "image/fwkImageJPGStretches.h"
#include "image/fwkImageJPGTransform.h"

namespace jpeg {

namespace {

// Markers met inside the entropy-coded data, reported when the bits before them have been used.
enum : uint8_t {
    kRestartMet = 1, // RST0-RST7 read by the bit reader
    kEndMet = 2,     // EOI: the scan ends before the next block
    kFault = 4,      // a read failure or a marker that does not belong here
};

int32_t WrapAdd(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
int32_t WrapMultiply(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }

// A component's coding in the scan: h by v blocks in each MCU.
struct Component {
    int32_t h = 1;
    int32_t v = 1;
    const HuffmanTable* dc = nullptr;
    const HuffmanTable* ac = nullptr;
    const uint16_t* quant = nullptr;
};

// The most blocks an MCU holds: three components of up to 2 by 2 blocks.
constexpr int32_t kMaxMcuBlocks = 12;

// Sixteen-byte stores: a library fill of this size is a string instruction with a slow start.
void ClearBlock(int32_t* coefficients)
{
    static constexpr int32_t kZero[4] = {};
    for (int i = 0; i < 64; i += 4)
        std::memcpy(coefficients + i, kZero, sizeof kZero);
}

// Where a block's coefficients go as they are decoded: F(0, 0) dequantised, then each coefficient
// that is not zero with its position k in zig-zag order and its value before dequantisation. Into
// a whole block in natural order, dequantised...
struct BlockSink {
    int32_t* coefficients; // 64, cleared beforehand
    const uint8_t* natural;
    const uint16_t* quant;
    void dc(int32_t value) { coefficients[0] = value; }
    // Values have at most 15 bits and quantiser entries 16: the product stays within 32 bits.
    void ac(int k, int32_t value) { coefficients[natural[k]] = value * int32_t(quant[k]); }
    void end() {}
};

// ...or as words for a thread on another processor (see McuStretch), stored past this processor's
// caches: otherwise the decoding waits to take back each line of the words from the other
// processor's cache, and the entropy decoding, which no other thread can share, takes 1.5 times
// as long (12 MP 4:2:0 on this project's two-core machine).
struct WordSink {
    int32_t* words;
    void dc(int32_t value) { StreamWord(words++, value); }
    void ac(int k, int32_t value) { StreamWord(words++, int32_t(uint32_t(value) << 8) | k); }
    void end() { StreamWord(words++, 0); }

    static void StreamWord(int32_t* to, int32_t value)
    {
#ifdef __SSE2__
        _mm_stream_si32(to, value);
#else
        *to = value;
#endif
    }
};

// The most words a block takes: F(0, 0), 63 other coefficients and the end.
constexpr size_t kMostBlockWords = 65;

// Makes the words streamed so far visible to other threads before the stretch is handed over.
void FinishStreaming()
{
#ifdef __SSE2__
    _mm_sfence();
#endif
}

struct ScanState {
    int32_t predictor[3] = {0, 0, 0};
    int32_t restartCounter = 0;
    bool done = false;

    // Applies the markers met; false when the scan must end.
    bool apply(uint8_t flags)
    {
        if (flags & kFault)
            return false;
        if (flags & kRestartMet) {
            std::fill_n(predictor, 3, 0);
            restartCounter = -1;
        }
        if (flags & kEndMet)
            done = true;
        return true;
    }
};

// The entropy-coded data as a stream of bits, most significant first, with stuffed zero bytes
// removed. Bytes are read ahead into a 64-bit buffer; a marker met while reading ahead is kept with
// the bit position at which the byte-by-byte reading of the data would meet it (when the last bit
// of the byte before it is used), and reported from that point on.
class EntropyReader {
public:
    explicit EntropyReader(ImageReader& in) : in_(in), raw_(kChunk), rawBase_(in.position()) {}

    // The first byte of the scan, where a restart marker is not expected.
    void start() { push(true); }

    // Decodes one block's coefficients into sink (a BlockSink or a WordSink); false when the block
    // cannot be decoded or a marker ends the scan. Kept out of line: inside the MCU loop the
    // coefficient loop's counters would not all stay in registers.
    template <typename Sink>
    __attribute__((noinline)) bool decodeBlock(const Component& component, int32_t& predictor, ScanState& state,
                                               Sink& sink);

    // The markers met up to the bits used so far (the byte holding the next bit has been read).
    uint8_t due()
    {
        if (bits_ == 0)
            push(false);
        return consumed() >= nextEvent_ ? takeEvents() : 0;
    }

    // The restart at the end of an interval: the bits left in the current byte are dropped, the
    // next two bytes must be a restart marker, and the byte after it is read as the new current
    // byte. Returns the markers met on that byte.
    uint8_t restart()
    {
        recordPlainBytes();
        const int64_t resume = rawEnd_[(consumed() / 8) & 15];
        if (resume >= rawBase_ && resume <= rawBase_ + int64_t(rawLength_)) {
            rawPosition_ = size_t(resume - rawBase_);
        } else {
            rawLength_ = rawPosition_ = 0;
            rawBase_ = resume;
            if (!in_.seek(resume))
                return kFault;
        }
        acc_ = 0;
        bits_ = 0;
        pushed_ = 0;
        plainFrom_ = 0;
        events_.clear();
        eventHead_ = 0;
        nextEvent_ = kNoEvent;
        faulted_ = false;
        if (raw() != 0xFF)
            return kFault;
        const int marker = raw();
        if (marker < 0xD0 || marker > 0xD7)
            return kFault;
        push(false);
        return takeEvents();
    }

private:
    static constexpr size_t kChunk = 65536;
    static constexpr uint64_t kNoEvent = ~uint64_t(0);

    struct Event {
        uint64_t bit;
        uint8_t flags;
    };

    uint64_t consumed() const { return pushed_ * 8 - uint64_t(bits_); }

    // The common case of a refill: the next eight bytes are at hand and none is 0xFF, so as many
    // of them as fit are appended at once. False when the bytes need the byte-by-byte reading.
    __attribute__((always_inline)) bool takeWholeBytes(uint64_t& acc, int& bits)
    {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        if (rawPosition_ + 8 > rawLength_ || faulted_)
            return false;
        uint64_t word;
        std::memcpy(&word, raw_.data() + rawPosition_, 8);
        const uint64_t inverted = ~word; // a 0xFF byte is a zero byte here
        if ((inverted - 0x0101010101010101u) & ~inverted & 0x8080808080808080u)
            return false;
        const int count = (64 - bits) >> 3; // at least one, as bits <= 56
        const uint64_t next = __builtin_bswap64(word) >> (64 - 8 * count);
        acc |= next << (64 - bits - 8 * count);
        bits += 8 * count;
        pushed_ += uint64_t(count);
        rawPosition_ += size_t(count);
        return true;
#else
        (void)acc;
        (void)bits;
        return false;
#endif
    }

    struct BitBuffer {
        uint64_t acc;
        int bits;
    };
    // push() for a bit buffer held elsewhere.
    __attribute__((noinline)) BitBuffer pushSlowly(BitBuffer buffer)
    {
        acc_ = buffer.acc;
        bits_ = buffer.bits;
        push(false);
        return {acc_, bits_};
    }

    int raw()
    {
        if (rawPosition_ < rawLength_)
            return raw_[rawPosition_++];
        rawBase_ += int64_t(rawLength_);
        rawPosition_ = 0;
        rawLength_ = size_t(in_.readSome(raw_.data(), int32_t(kChunk)));
        return rawLength_ > 0 ? raw_[rawPosition_++] : -1;
    }

    // Appends the next data byte. After a fault the data reads as zero bits; the fault itself ends
    // the scan as soon as it is due.
    void push(bool scanStart)
    {
        recordPlainBytes();
        uint8_t flags = 0;
        int value = 0;
        while (!faulted_) {
            const int b = raw();
            if (b < 0) {
                flags |= kFault;
                break;
            }
            if (b != 0xFF) {
                value = b;
                break;
            }
            const int marker = raw();
            if (marker == 0x00) {
                value = 0xFF;
                break;
            }
            if (marker == 0xD9) {
                flags |= kEndMet;
                value = 0xFF;
                break;
            }
            if (!scanStart && marker >= 0xD0 && marker <= 0xD7) {
                flags |= kRestartMet; // the byte after the marker is the data byte
                continue;
            }
            flags |= kFault;
            break;
        }
        if (flags & kFault) {
            faulted_ = true;
            value = 0;
        }
        acc_ |= uint64_t(value) << (56 - bits_);
        bits_ += 8;
        rawEnd_[pushed_ & 15] = rawBase_ + int64_t(rawPosition_);
        if (flags) {
            events_.push_back({pushed_ * 8, flags});
            nextEvent_ = std::min(nextEvent_, pushed_ * 8);
        }
        ++pushed_;
        // Plain bytes that follow take one file byte each.
        plainBase_ = rawBase_ + int64_t(rawPosition_) - int64_t(pushed_);
        plainFrom_ = pushed_;
    }

    // The positions of the plain data bytes appended since the last push(), which the fast paths
    // do not write one by one: byte i of them ends at plainBase_ + i + 1.
    void recordPlainBytes()
    {
        const uint64_t from = std::max(plainFrom_, pushed_ > 16 ? pushed_ - 16 : 0);
        for (uint64_t i = from; i < pushed_; ++i)
            rawEnd_[i & 15] = plainBase_ + int64_t(i) + 1;
        plainFrom_ = pushed_;
    }

    uint8_t takeEvents()
    {
        uint8_t flags = 0;
        const uint64_t used = consumed();
        while (eventHead_ < events_.size() && events_[eventHead_].bit <= used)
            flags |= events_[eventHead_++].flags;
        if (eventHead_ == events_.size()) {
            events_.clear();
            eventHead_ = 0;
            nextEvent_ = kNoEvent;
        } else {
            nextEvent_ = events_[eventHead_].bit;
        }
        return flags;
    }

    ImageReader& in_;
    std::vector<uint8_t> raw_;
    int64_t rawBase_;          // file position of raw_[0]
    size_t rawPosition_ = 0;
    size_t rawLength_ = 0;
    uint64_t acc_ = 0;         // the next bits, most significant first
    int bits_ = 0;             // how many of them are valid
    uint64_t pushed_ = 0;      // data bytes appended since the scan or the last restart
    int64_t rawEnd_[16] = {};  // file position after each of the last 16 data bytes
    int64_t plainBase_ = 0;    // see recordPlainBytes
    uint64_t plainFrom_ = 0;   // the first data byte whose position rawEnd_ does not hold yet
    std::vector<Event> events_;
    size_t eventHead_ = 0;
    uint64_t nextEvent_ = kNoEvent;
    bool faulted_ = false;
};

template <typename Sink>
bool EntropyReader::decodeBlock(const Component& component, int32_t& predictor, ScanState& state, Sink& sink)
{
    // A copy in registers: as far as the compiler knows, the sink's own stores could otherwise
    // change its pointers.
    Sink out = sink;
    // The bit buffer lives in locals here so that it stays in registers across the stores of
    // coefficients; the slow paths write it back first.
    uint64_t acc = acc_;
    int bits = bits_;
    const auto refill = [&]() __attribute__((always_inline)) {
        const uint8_t* raw = raw_.data();
        if (takeWholeBytes(acc, bits))
            return;
        while (bits <= 56) {
            if (rawPosition_ < rawLength_ && raw[rawPosition_] != 0xFF && !faulted_) {
                acc |= uint64_t(raw[rawPosition_++]) << (56 - bits);
                bits += 8;
                ++pushed_;
                continue;
            }
            const BitBuffer buffer = pushSlowly({acc, bits});
            acc = buffer.acc;
            bits = buffer.bits;
        }
    };
    const auto take = [&](int count) __attribute__((always_inline)) {
        const uint32_t value = uint32_t(acc >> (64 - count));
        acc <<= count;
        bits -= count;
        return value;
    };
    // A Huffman symbol, or -1 when the bits leave the tree.
    const auto symbol = [&](const HuffmanTable& table) __attribute__((always_inline)) -> int {
        const HuffmanTable::Entry& entry = table.lookup(uint32_t(acc >> (64 - HuffmanTable::kLookupBits)));
        if (entry.kind == HuffmanTable::kSymbol) {
            acc <<= entry.length;
            bits -= entry.length;
            return entry.value;
        }
        if (entry.kind == HuffmanTable::kInvalid)
            return -1;
        take(HuffmanTable::kLookupBits);
        for (int32_t at = entry.value;;) {
            const HuffmanTable::Node& node = table.node(at);
            if (node.zero < 0)
                return node.value & 0xFF;
            at = take(1) ? node.one : node.zero;
            if (at < 0)
                return -1;
        }
    };
    // size bits extended to a signed value (ITU-T T.81 F.12).
    const auto receive = [&](int size) __attribute__((always_inline)) {
        const int32_t value = int32_t(take(size));
        return value < (1 << (size - 1)) ? value - (1 << size) + 1 : value;
    };
    const auto markers = [&] {
        acc_ = acc;
        bits_ = bits;
        const uint8_t flags = due();
        acc = acc_;
        bits = bits_;
        return flags;
    };

    if (bits < 32)
        refill();
    // The difference whole from one lookup where its code and bits fit (a size above 15, which the
    // table gives a run for, is an error: the symbol's own path says so).
    int32_t difference;
    const int32_t dcWhole = component.dc->coefficient(uint32_t(acc >> (64 - HuffmanTable::kLookupBits)));
    if (dcWhole != 0 && (dcWhole & 0xF00) == 0) { // run 0 or kEndOfBlockRun: the difference is whole
        acc <<= dcWhole & 0xFF;
        bits -= dcWhole & 0xFF;
        difference = dcWhole >> 16;
    } else {
        const int dcSize = symbol(*component.dc);
        if (dcSize < 0 || dcSize > 15)
            return false;
        difference = dcSize > 0 ? receive(dcSize) : 0;
    }
    if (!state.apply(markers()))
        return false;
    predictor = WrapAdd(predictor, difference);
    out.dc(WrapMultiply(predictor, component.quant[0]));

    const HuffmanTable& ac = *component.ac;
    for (int k = 1; k < 64;) {
        // The lookup needs only its own bits: refilling when fewer are left, rather than below 32,
        // halves the refills (12 MP 4:4:4 and grey on one core: 4 to 5% of the whole decode).
        if (bits < HuffmanTable::kLookupBits)
            refill();
        // Sizes up to 15 and 16-bit table entries keep every product within 32 bits.
        const int32_t whole = ac.coefficient(uint32_t(acc >> (64 - HuffmanTable::kLookupBits)));
        if (whole != 0) {
            acc <<= whole & 0xFF;
            bits -= whole & 0xFF;
            k += (whole >> 8) & 0xFF;
            if (k > 63) {
                // The end of the block comes from this lookup too: through the symbol's own path it
                // cost a second lookup in every block (2% of picture_tools_bench's 12 MP 4:4:4 on one
                // core).
                if (((whole >> 8) & 0xFF) == HuffmanTable::kEndOfBlockRun)
                    break;
                return false;
            }
            out.ac(k, whole >> 16);
            ++k;
            continue;
        }
        if (bits < 32) // a code of up to 16 bits and up to 15 bits of value
            refill();
        const int runAndSize = symbol(ac);
        if (runAndSize <= 0) {
            if (runAndSize < 0)
                return false;
            break; // end of block
        }
        k += runAndSize >> 4;
        if (k > 63)
            return false;
        const int size = runAndSize & 15;
        if (size > 0)
            out.ac(k, receive(size));
        ++k;
    }
    acc_ = acc;
    bits_ = bits;
    out.end();
    sink = out;
    return state.apply(due());
}

// How far the MCUs have been written into the picture, in raster order. Whatever they have not
// reached when the scan ends is made black, so the picture needs no clearing beforehand.
struct Progress {
    imageData& record;
    int32_t mcuX = 0;
    int32_t mcuY = 0;
    int32_t mcuHeight = 0; // 0 until the MCU size is known: nothing written yet

    ~Progress()
    {
        const int64_t width = record.width;
        const int64_t height = record.height;
        uint32_t* const pixels = record.pixels.data();
        const int64_t bandEnd = std::min<int64_t>(int64_t(mcuY) + mcuHeight, height);
        for (int64_t y = mcuY; y < bandEnd; ++y)
            std::fill(pixels + y * width + mcuX, pixels + (y + 1) * width, 0u);
        const int64_t from = std::max<int64_t>(bandEnd, mcuY);
        if (from < height)
            std::fill(pixels + from * width, pixels + height * width, 0u);
    }
};

// The blocks of one MCU in the picture: each component's samples, h * 8 by v * 8 of them.
struct McuShape {
    struct Part {
        int32_t blocks = 1;
        int32_t blockOffset[4] = {}; // where each block starts in the samples
        Plane plane;                 // without samples
        const uint16_t* quant = nullptr;
    };
    int count = 0; // components
    Part parts[3];
    int32_t width = 8;  // pixels
    int32_t height = 8;
    int32_t blocks = 0; // in all components
};

McuShape ShapeOf(const Component* components, int count)
{
    McuShape shape;
    shape.count = count;
    int32_t hMax = 1;
    int32_t vMax = 1;
    for (int i = 0; i < count; ++i) {
        hMax = std::max(hMax, components[i].h);
        vMax = std::max(vMax, components[i].v);
    }
    shape.width = hMax * 8;
    shape.height = vMax * 8;
    for (int i = 0; i < count; ++i) {
        const Component& component = components[i];
        McuShape::Part& part = shape.parts[i];
        part.blocks = component.h * component.v;
        part.quant = component.quant;
        part.plane.stride = component.h * 8;
        part.plane.repeatX = hMax / component.h;
        part.plane.repeatY = vMax / component.v;
        for (int32_t block = 0; block < part.blocks; ++block)
            part.blockOffset[block] = (block / component.h) * 8 * part.plane.stride + (block % component.h) * 8;
        shape.blocks += part.blocks;
    }
    return shape;
}

// Turns decoded MCUs into pixels: the inverse transform into the components' samples, then the
// colour conversion. Each thread that paints has its own.
class McuPainter {
public:
    explicit McuPainter(const McuShape& shape) : shape_(shape), natural_(Tables().natural)
    {
        for (int i = 0; i < shape_.count; ++i) {
            McuShape::Part& part = shape_.parts[i];
            samples_[i].assign(size_t(part.blocks) * 64, 0);
            part.plane.samples = samples_[i].data();
        }
    }
    McuPainter(const McuPainter&) = delete;
    McuPainter& operator=(const McuPainter&) = delete;

    // coefficients: the MCU's blocks in scan order, 64 each.
    void paint(const int32_t* coefficients, int32_t mcuX, int32_t mcuY, imageData& record)
    {
        for (int i = 0; i < shape_.count; ++i) {
            const McuShape::Part& part = shape_.parts[i];
            for (int32_t block = 0; block < part.blocks; ++block, coefficients += 64)
                TransformBlock(coefficients, samples_[i].data() + part.blockOffset[block], part.plane.stride);
        }
        convert(mcuX, mcuY, record);
    }

    // The MCU's blocks as words (see McuStretch); words moves past them.
    void paintWords(const int32_t*& words, int32_t mcuX, int32_t mcuY, imageData& record)
    {
        alignas(32) int32_t coefficients[64];
        for (int i = 0; i < shape_.count; ++i) {
            const McuShape::Part& part = shape_.parts[i];
            BlockSink sink{coefficients, natural_, part.quant};
            for (int32_t block = 0; block < part.blocks; ++block) {
                ClearBlock(coefficients);
                sink.dc(*words++);
                for (int32_t word; (word = *words++) != 0;)
                    sink.ac(word & 63, word >> 8);
                TransformBlock(coefficients, samples_[i].data() + part.blockOffset[block], part.plane.stride);
            }
        }
        convert(mcuX, mcuY, record);
    }

private:
    void convert(int32_t mcuX, int32_t mcuY, imageData& record)
    {
        if (shape_.count == 1)
            ConvertGreyMcu(shape_.parts[0].plane, mcuX, mcuY, record.pixels.data(), record.width, record.height);
        else
            ConvertMcu(shape_.parts[0].plane, shape_.parts[1].plane, shape_.parts[2].plane, mcuX, mcuY, shape_.width,
                       shape_.height, record.pixels.data(), record.width, record.height);
    }

    McuShape shape_;
    const uint8_t* natural_; // zig-zag position -> natural position
    std::vector<int32_t> samples_[3];
};

// The entropy-coded side of the scan: the MCUs' coefficients in order, the restart intervals, and
// how far the picture has been reached.
class McuReader {
public:
    McuReader(ImageReader& in, const ScanSetup& setup, const Component* components, const McuShape& shape,
              Progress& progress)
        : reader_(in), setup_(setup), components_(components), shape_(shape), progress_(progress),
          natural_(Tables().natural)
    {
        reader_.start();
        if (!state_.apply(reader_.due()))
            state_.done = true;
    }

    // Decodes the next MCU's blocks into coefficients (shape.blocks times 64); false when the scan
    // ends before the MCU is whole.
    bool decode(int32_t* coefficients)
    {
        return decodeBlocks([&](const Component& component, int32_t& predictor) {
            ClearBlock(coefficients);
            BlockSink sink{coefficients, natural_, component.quant};
            coefficients += 64;
            return reader_.decodeBlock(component, predictor, state_, sink);
        });
    }

    // Streams the next MCU's blocks as words (see McuStretch) from words on (room for
    // kMostBlockWords a block), which moves past them. False when the scan ends before the MCU is
    // whole.
    bool decodeWords(int32_t*& words)
    {
        return decodeBlocks([&](const Component& component, int32_t& predictor) {
            WordSink sink{words};
            if (!reader_.decodeBlock(component, predictor, state_, sink))
                return false;
            words = sink.words;
            return true;
        });
    }

    // After a whole MCU: the position of the next, and the restart marker that ends an interval.
    // False when the scan ends here.
    bool advance()
    {
        progress_.mcuX += shape_.width;
        if (progress_.mcuX >= progress_.record.width) {
            progress_.mcuX = 0;
            progress_.mcuY += shape_.height;
            if (progress_.mcuY >= progress_.record.height)
                state_.done = true;
        }
        if (setup_.restartInterval > 0 && ++state_.restartCounter == setup_.restartInterval) {
            if (!state_.apply(reader_.restart())) {
                state_.done = true;
                return false;
            }
            std::fill_n(state_.predictor, 3, 0);
            state_.restartCounter = 0;
        }
        return !state_.done;
    }

    // Where the next MCU goes.
    int32_t mcuX() const { return progress_.mcuX; }
    int32_t mcuY() const { return progress_.mcuY; }

private:
    // decodeBlock(component, predictor) for each block of the next MCU, in scan order.
    template <typename DecodeBlock>
    bool decodeBlocks(DecodeBlock decodeBlock)
    {
        for (int i = 0; i < shape_.count; ++i) {
            for (int32_t block = 0; block < shape_.parts[i].blocks; ++block) {
                if (state_.done)
                    return false;
                if (!decodeBlock(components_[i], state_.predictor[i])) {
                    state_.done = true;
                    return false;
                }
            }
        }
        return true;
    }

    EntropyReader reader_;
    ScanState state_;
    const ScanSetup& setup_;
    const Component* components_;
    const McuShape& shape_;
    Progress& progress_;
    const uint8_t* natural_; // zig-zag position -> natural position
};

ScanThreading threading;

// The processors this process may run on.
int AvailableProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return std::max(1, int(std::thread::hardware_concurrency()));
}

// The MCUs handed over at a time: as many as 32,768 coefficients would fill as whole blocks.
constexpr int32_t kStretchValues = 32768;

// One thread reads the entropy-coded data; more than a few cannot be kept busy by it.
constexpr int kMostThreads = 4;

int ThreadsFor(const imageData& record, const McuShape& shape)
{
    const int allowed = threading.threads > 0 ? threading.threads : std::min(AvailableProcessors(), kMostThreads);
    const int64_t pixels = int64_t(record.width) * record.height;
    if (allowed < 2 || pixels == 0 || pixels < threading.minimumPixels || record.height <= shape.height)
        return 1;
    return allowed;
}

void DecodeOnOneThread(McuReader& reader, const McuShape& shape, imageData& record)
{
    McuPainter painter(shape);
    alignas(32) int32_t coefficients[kMaxMcuBlocks * 64];
    do {
        if (!reader.decode(coefficients))
            return;
        painter.paint(coefficients, reader.mcuX(), reader.mcuY(), record);
    } while (reader.advance());
}

// The entropy decoding on the calling thread, a stretch of MCUs in raster order at a time, and the
// stretches painted by the workers (and by the calling thread when it would otherwise wait). False, with nothing
// decoded, when the system gives no threads.
bool DecodeOnThreads(McuReader& reader, const McuShape& shape, imageData& record, int threads)
{
    std::deque<McuPainter> painters;
    for (int i = 0; i < threads; ++i)
        painters.emplace_back(shape);
    // Stretches large enough that handing them over costs little, and small enough that the
    // workers start soon.
    const int32_t stretchMcus = kStretchValues / (shape.blocks * 64);
    const size_t stretchWords = size_t(stretchMcus) * size_t(shape.blocks) * kMostBlockWords;
    std::optional<StretchPipeline> pipeline;
    try {
        pipeline.emplace(threads - 1, [&](const McuStretch& stretch, int thread) {
            const int32_t* words = stretch.words.data();
            int32_t mcuX = stretch.mcuX;
            int32_t mcuY = stretch.mcuY;
            for (int32_t i = 0; i < stretch.complete; ++i) {
                painters[size_t(thread)].paintWords(words, mcuX, mcuY, record);
                mcuX += shape.width;
                if (mcuX >= record.width) {
                    mcuX = 0;
                    mcuY += shape.height;
                }
            }
        });
    } catch (const std::system_error&) {
        return false;
    }
    for (bool more = true; more;) {
        McuStretch& stretch = pipeline->acquire();
        stretch.words.resize(stretchWords);
        stretch.mcuX = reader.mcuX();
        stretch.mcuY = reader.mcuY();
        stretch.complete = 0;
        int32_t* words = stretch.words.data();
        do {
            more = reader.decodeWords(words);
            if (!more)
                break;
            ++stretch.complete;
            more = reader.advance();
        } while (more && stretch.complete < stretchMcus);
        FinishStreaming();
        pipeline->handOver(stretch);
    }
    return true;
}

} // namespace

void SetScanThreading(const ScanThreading& setting) { threading = setting; }

ScanThreading CurrentScanThreading() { return threading; }

void DecodeScan(ImageReader& in, const ScanSetup& setup, imageData& record)
{
    Progress progress{record};
    Component components[3];
    const int count = setup.greyComponent != 0 ? 1 : 3;
    int32_t hMax = 1;
    int32_t vMax = 1;
    for (int i = 0; i < count; ++i) {
        const ComponentSpec& frameComponent = setup.components[setup.greyComponent != 0 ? setup.greyComponent : i + 1];
        Component& component = components[i];
        // A single component is coded one block per MCU whatever its sampling factors say.
        if (count == 3) {
            component.h = frameComponent.h;
            component.v = frameComponent.v;
        }
        hMax = std::max(hMax, component.h);
        vMax = std::max(vMax, component.v);
        if (frameComponent.dcTable > 3 || frameComponent.acTable > 3 || frameComponent.quantTable > 3)
            return;
        component.dc = &setup.dcTables[frameComponent.dcTable];
        component.ac = &setup.acTables[frameComponent.acTable];
        if (!component.dc->defined() || !component.ac->defined())
            return;
        component.quant = setup.quantTables[frameComponent.quantTable];
    }
    if (hMax > 2 || vMax > 2)
        return;

    const McuShape shape = ShapeOf(components, count);
    progress.mcuHeight = shape.height;
    McuReader reader(in, setup, components, shape, progress);
    const int threads = ThreadsFor(record, shape);
    if (threads > 1 && DecodeOnThreads(reader, shape, record, threads))
        return;
    DecodeOnOneThread(reader, shape, record);
}

} // namespace jpeg
