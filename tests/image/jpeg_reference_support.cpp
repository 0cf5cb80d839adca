/*
 * Decodes a baseline JPEG in the plainest way, bit by bit and with a direct 64-term sum per
 * sample, to give the pixels a faster decoder is compared with. Decoder::run walks the markers,
 * and the segment handlers fill tables that the scan then uses, block by block and MCU by MCU.
 * Finished MCUs go straight into the caller's picture. A thrown Stop unwinds to ReferenceDecode,
 * which returns whatever the picture holds by then. The cosine and zigzag tables are shared by all
 * decodings.
 */
#include "image/jpeg_reference_support.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace jpeg_test {

namespace {

// Any error, or the end of the data: the decoding ends at once with the picture as it stands.
struct Stop {};

// Signed overflow is undefined in C++, so the sum goes through unsigned and wraps: INT32_MAX + 1
// gives INT32_MIN.
int32_t WrapAdd(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
int32_t WrapMultiply(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }

struct Tables {
    // Indexed by hundredths of a radian, 0 to 628 being one full turn, with values scaled by 100.
    int32_t cosine[629];
    int32_t idct[8][8][8][8]; // [x][y][u][v] = basis(u, x) * basis(v, y)
    int zigzag[8][8];         // [v][u]
    Tables()
    {
        // Must come before the idct loop, since basis() reads this table.
        for (int k = 0; k < 629; ++k)
            cosine[k] = int32_t(std::lround(100.0 * std::cos(k / 100.0)));
        for (int x = 0; x < 8; ++x)
            for (int y = 0; y < 8; ++y)
                for (int u = 0; u < 8; ++u)
                    for (int v = 0; v < 8; ++v)
                        idct[x][y][u][v] = basis(u, x) * basis(v, y);
        // T.81 Figure A.6: up and down the anti-diagonals.
        int position = 0;
        // Even sums run with v falling, odd ones with v rising: sum 1 gives (v 0, u 1) position 1
        // and (v 1, u 0) position 2. Pairs outside the block take no position.
        for (int sum = 0; sum < 15; ++sum) {
            for (int i = 0; i < 8; ++i) {
                const int v = (sum % 2 == 0) ? sum - i : i;
                const int u = sum - v;
                if (v >= 0 && v < 8 && u >= 0 && u < 8)
                    zigzag[v][u] = position++;
            }
        }
    }
    // Cosine scaled by 1000, with 19 as the whole part of 100 * pi / 16 and 700 standing for 1000
    // / sqrt(2). For u = 1, x = 0 the index is 19, the entry 98 and the result 980. The modulo
    // keeps larger angles (up to 1995) inside the table.
    int32_t basis(int u, int x) const { return u == 0 ? 700 : 10 * cosine[(19 * (2 * x + 1) * u) % 629]; }
};

const Tables& T()
{
    static const Tables tables;
    return tables;
}

// The data file: reads that find fewer bytes than asked fail, as ReadDataFile does.
class File {
public:
    explicit File(const std::vector<uint8_t>& data) : data_(data) {}
    bool atEnd() const { return position_ >= data_.size(); }
    // A short read still copies what is left and moves to the end, so atEnd() holds afterwards.
    bool read(uint8_t* buffer, size_t count)
    {
        const size_t got = std::min(count, data_.size() - position_);
        std::memcpy(buffer, data_.data() + position_, got);
        position_ += got;
        return got == count;
    }

private:
    const std::vector<uint8_t>& data_;
    size_t position_ = 0;
};

// Links are indices into Tree::nodes, not pointers, because the vector moves its nodes as it
// grows; -1 means none.
struct Node {
    int value = -1;
    int parent = -1;
    int zero = -1;
    int one = -1;
};

struct Tree {
    std::vector<Node> nodes; // empty until its DHT segment arrives
};

struct ComponentEntry {
    int h = 0, v = 0, quant = 0, dc = 0, ac = 0;
};

uint32_t Pixel(int32_t red, int32_t green, int32_t blue) { return uint32_t(red << 16 | green << 8 | blue); }

int32_t RoundLimit(double value)
{
    const double rounded = std::nearbyint(value);
    return rounded < 0 ? 0 : rounded > 255 ? 255 : int32_t(rounded);
}

// Holds the state of one decoding. While headers are read, segment_ counts down the bytes of the
// current segment; entropy-coded data is read through rawByte(), which leaves that count alone.
class Decoder {
public:
    Decoder(const std::vector<uint8_t>& data, ReferencePicture& picture) : file_(data), picture_(picture) {}

    void run()
    {
        while (!file_.atEnd() && !done_) {
            uint8_t b = 0;
            do {
                if (!file_.read(&b, 1))
                    return;
            } while (b != 0xFF);
            uint8_t marker = 0;
            if (!file_.read(&marker, 1))
                return;
            // These markers carry no length field, so there is nothing to read or skip after them.
            if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD9)) {
                segment_ = 0;
            } else {
                uint8_t length[2];
                if (!file_.read(length, 2))
                    return;
                // The stored length includes its own two bytes. The result is kept to 16 bits, so
                // a length of 0 becomes 65534.
                segment_ = uint16_t((length[0] << 8 | length[1]) - 2);
            }
            switch (marker) {
            case 0xC0: frame(); break;
            case 0xC4: huffman(); break;
            case 0xDB: quantisation(); break;
            case 0xDD: restartInterval_ = segment16(); break;
            // Decoding ends with the first scan; later segments are not looked at.
            case 0xDA: scan(); return;
            case 0xCC: return;
            default: break;
            }
            uint8_t skipped[1024];
            // Drops what the handler left unread, which for a marker without a handler is the
            // whole segment.
            while (segment_ > 0) {
                const size_t piece = std::min<size_t>(segment_, 1024);
                if (!file_.read(skipped, piece))
                    return;
                segment_ = uint16_t(segment_ - piece);
            }
        }
    }

private:
    uint8_t segment8()
    {
        uint8_t b;
        if (!file_.read(&b, 1))
            throw Stop{};
        // Not checked against zero: reading beyond the declared length wraps the count to 65535,
        // and loops that wait for zero then go on through the file.
        segment_ = uint16_t(segment_ - 1);
        return b;
    }
    int segment16()
    {
        // Read in its own statement, because the order in which the two operands of | are
        // evaluated is not fixed.
        const int high = segment8();
        return high << 8 | segment8();
    }

    // Used where the layout is refused. A bare Stop instead keeps the size and the pixels decoded
    // so far.
    void empty()
    {
        picture_.width = picture_.height = 0;
        picture_.pixels.clear();
    }

    void frame()
    {
        if (segment_ < 6)
            return;
        segment8(); // precision
        const int32_t height = segment16();
        const int32_t width = segment16();
        const int count = segment8();
        // Multiplied in 64 bits, since 65535 * 65535 doesn't fit in 32. The limit is 134,217,728
        // pixels.
        if (int64_t(width) * height > (int64_t(1) << 27)) {
            empty();
            throw Stop{};
        }
        picture_.width = width;
        picture_.height = height;
        // Pixels the scan never reaches stay 0, which is black.
        picture_.pixels.assign(size_t(width) * size_t(height), 0);
        frameIds_.clear();
        bool known = true;
        for (int i = 0; i < count; ++i) {
            const int id = segment8();
            const int sampling = segment8();
            const int quant = segment8();
            // The id indexes components_, so others are not stored, but their three bytes are
            // consumed all the same.
            if (id < 1 || id > 5) {
                known = false;
                continue;
            }
            components_[id].h = sampling >> 4;
            components_[id].v = sampling & 15;
            components_[id].quant = quant;
            frameIds_.push_back(id);
        }
        // Supported: one component 1-3, or components 1, 2, 3; no sampling factor of 0.
        std::vector<int> sorted = frameIds_;
        std::sort(sorted.begin(), sorted.end());
        bool supported = known && (sorted == std::vector<int>{1, 2, 3} || (sorted.size() == 1 && sorted[0] <= 3));
        for (int id : frameIds_)
            supported = supported && components_[id].h > 0 && components_[id].v > 0;
        if (!supported) {
            empty();
            throw Stop{};
        }
        // quant_ has four tables. Stopping here, after the pixels were allotted, returns a black
        // picture of full size, not an empty one.
        for (int id : frameIds_) {
            if (components_[id].quant > 3)
                throw Stop{};
        }
        frameRead_ = true;
    }

    void huffman()
    {
        while (segment_ > 0) {
            const int classAndNumber = segment8();
            const int number = classAndNumber & 15;
            if (number > 3)
                throw Stop{};
            int counts[17];
            int total = 0;
            for (int length = 1; length <= 16; ++length)
                total += counts[length] = segment8();
            if (total > 256)
                throw Stop{};
            std::vector<int> symbols;
            for (int i = 0; i < total; ++i)
                symbols.push_back(segment8());
            Tree& tree = (classAndNumber & 0x10) ? acTrees_[number] : dcTrees_[number];
            // A table may be defined once per file; a second definition ends the decoding, whereas
            // a quantisation table may be replaced.
            if (!tree.nodes.empty())
                throw Stop{};
            build(tree, counts, symbols);
        }
    }

    // Gives out codes in canonical order by a depth-first walk, zero branch first. After a leaf it
    // climbs to the nearest ancestor without a one branch and opens that for the next code. Two
    // codes of length 2 become 00 and 01, and the walk then stands at 1, ready to go deeper.
    static void build(Tree& tree, const int* counts, const std::vector<int>& symbols)
    {
        std::vector<Node>& nodes = tree.nodes;
        nodes.assign(1, Node{});
        int current = 0;
        int depth = 0;
        size_t next = 0;
        for (int length = 1; length <= 16; ++length) {
            for (int i = 0; i < counts[length]; ++i) {
                while (depth < length) {
                    if (nodes[size_t(current)].zero != -1)
                        throw Stop{};
                    nodes.push_back(Node{-1, current, -1, -1});
                    nodes[size_t(current)].zero = int(nodes.size() - 1);
                    current = int(nodes.size() - 1);
                    ++depth;
                }
                nodes[size_t(current)].value = symbols[next++];
                do {
                    // Climbing past the root means the leaf just filled was the code of all ones,
                    // leaving no place open. Two codes of length 1 end here, for example.
                    if (nodes[size_t(current)].parent == -1)
                        throw Stop{};
                    current = nodes[size_t(current)].parent;
                    --depth;
                } while (nodes[size_t(current)].one != -1);
                nodes.push_back(Node{-1, current, -1, -1});
                nodes[size_t(current)].one = int(nodes.size() - 1);
                current = int(nodes.size() - 1);
                ++depth;
            }
        }
    }

    void quantisation()
    {
        while (segment_ > 0) {
            const int precisionAndNumber = segment8();
            const int number = precisionAndNumber & 15;
            if (number > 3)
                throw Stop{};
            // Entries stay in zigzag order, the order in which block() multiplies them.
            for (int k = 0; k < 64; ++k)
                quant_[number][k] = uint16_t((precisionAndNumber >> 4) == 0 ? segment8() : segment16());
        }
    }

    void scan()
    {
        if (!frameRead_)
            throw Stop{};
        const int count = segment8();
        std::vector<int> ids;
        for (int i = 0; i < count; ++i) {
            const int id = segment8();
            const int tables = segment8();
            if (id >= 1 && id <= 5) {
                components_[id].dc = tables >> 4;
                components_[id].ac = tables & 15;
            }
            ids.push_back(id);
        }
        std::vector<int> frame = frameIds_;
        std::sort(ids.begin(), ids.end());
        std::sort(frame.begin(), frame.end());
        // The scan must name the same components as the frame, in whatever order.
        if (ids != frame) {
            empty();
            throw Stop{};
        }
        uint8_t skipped;
        // run() returns after the scan, so the rest of the header is dropped here; the coded data
        // starts right behind it.
        while (segment_ > 0) {
            if (!file_.read(&skipped, 1))
                throw Stop{};
            segment_ = uint16_t(segment_ - 1);
        }
        decodeScan();
    }

    // The bit reader.
    uint8_t rawByte()
    {
        uint8_t b;
        if (!file_.read(&b, 1))
            throw Stop{};
        return b;
    }
    // Loads the next data byte into current_, undoing byte stuffing (FF 00 is a data byte FF) and
    // acting on markers met in between.
    void nextByte()
    {
        uint8_t b = rawByte();
        for (;;) {
            if (b != 0xFF) {
                current_ = b;
                return;
            }
            const uint8_t marker = rawByte();
            if (marker == 0x00) {
                current_ = 0xFF;
                return;
            }
            if (marker == 0xD9) {
                // The block in progress goes on reading, first eight one bits from this byte;
                // decodeScan's loop ends once that block has been handled.
                done_ = true;
                current_ = 0xFF;
                return;
            }
            if (marker < 0xD0 || marker > 0xD7)
                throw Stop{};
            b = rawByte(); // the byte after the marker, handled like any other
            std::fill_n(predictor_, 5, 0);
            bitPosition_ = 7;
            // Allows for the MCU in progress. If an interval's last bit ends a byte, bit() loads
            // ahead and meets the marker here; the increment after that MCU then gives 0, so
            // decodeScan doesn't look for the marker again.
            restartCounter_ = -1;
        }
    }
    int bit()
    {
        const int value = (current_ >> bitPosition_) & 1;
        // The next byte is loaded as soon as the last bit is taken. If the data ends there, Stop
        // is thrown before that bit is returned.
        if (--bitPosition_ < 0) {
            bitPosition_ = 7;
            nextByte();
        }
        return value;
    }
    int symbol(const Tree& tree)
    {
        if (tree.nodes.empty())
            throw Stop{};
        int at = 0;
        while (tree.nodes[size_t(at)].zero != -1) {
            at = bit() ? tree.nodes[size_t(at)].one : tree.nodes[size_t(at)].zero;
            // A prefix that no code uses: with 000 as the sole code, a first bit of 1 leads
            // nowhere.
            if (at == -1)
                throw Stop{};
        }
        // The place left open after the last code has value -1, which the mask turns into 255. As
        // a DC size that stops the decoding in block().
        return tree.nodes[size_t(at)].value & 0xFF;
    }
    // Reads size bits as a signed value, where a leading 0 means negative: for size 3, 101 gives 5
    // and 010 gives 2 - 8 + 1 = -5.
    int32_t extend(int size)
    {
        int32_t value = 0;
        for (int i = 0; i < size; ++i)
            value = value << 1 | bit();
        if (size == 0)
            return 0;
        return value >= (1 << (size - 1)) ? value : value - (1 << size) + 1;
    }

    std::array<int32_t, 64> block(int position, const ComponentEntry& component)
    {
        std::array<int32_t, 64> coefficients{};
        // A table number above 3 selects missing_, which stays empty, so symbol() stops.
        const int dcSize = symbol(component.dc <= 3 ? dcTrees_[component.dc] : missing_);
        if (dcSize > 15)
            throw Stop{};
        const int32_t difference = extend(dcSize);
        predictor_[position] = WrapAdd(predictor_[position], difference);
        coefficients[0] = predictor_[position];
        // The high half of the symbol is a run of zeros, the low half the size of the value after
        // it. At k = 1, 0x32 skips to k = 4 and reads two bits. Size 0 with a run stores a zero
        // and reads none, so 0xF0 passes 16 positions.
        for (int k = 1; k < 64;) {
            const int rs = symbol(component.ac <= 3 ? acTrees_[component.ac] : missing_);
            const int run = rs >> 4, size = rs & 15;
            if (rs == 0)
                break;
            k += run;
            if (k > 63)
                throw Stop{};
            coefficients[size_t(k)] = size == 0 ? 0 : extend(size);
            ++k;
        }
        // The predictor itself stays unscaled; only the block's copy is multiplied.
        for (int k = 0; k < 64; ++k)
            coefficients[size_t(k)] = WrapMultiply(coefficients[size_t(k)], quant_[component.quant][k]);
        return ReferenceTransform(coefficients);
    }

    void decodeScan()
    {
        const bool grey = frameIds_.size() == 1;
        // Blocks are taken in the order 1, 2, 3, however the headers list the components. A lone
        // component counts as 1x1 whatever its sampling factors.
        std::vector<int> ids = grey ? frameIds_ : std::vector<int>{1, 2, 3};
        std::vector<ComponentEntry> entries;
        int hMax = 1, vMax = 1;
        for (int id : ids) {
            ComponentEntry entry = components_[id];
            if (grey)
                entry.h = entry.v = 1;
            hMax = std::max(hMax, entry.h);
            vMax = std::max(vMax, entry.v);
            entries.push_back(entry);
        }
        if (hMax > 2 || vMax > 2)
            throw Stop{};
        const int mcuWidth = hMax * 8, mcuHeight = vMax * 8;
        std::vector<std::vector<std::array<int32_t, 64>>> stores(entries.size());
        std::vector<std::vector<int32_t>> buffers(entries.size(), std::vector<int32_t>(size_t(mcuWidth * mcuHeight)));

        // Not done by nextByte(), which would accept a restart marker; at the very start one ends
        // the decoding.
        current_ = rawByte();
        bitPosition_ = 7;
        if (current_ == 0xFF) {
            const uint8_t marker = rawByte();
            if (marker == 0xD9)
                done_ = true;
            else if (marker != 0x00)
                throw Stop{};
        }
        int mcuX = 0, mcuY = 0;
        size_t position = 0;
        // Each pass decodes one block; position is the component whose blocks are being gathered.
        while (!done_) {
            const ComponentEntry& entry = entries[position];
            stores[position].push_back(block(int(position), entry));
            if (int(stores[position].size()) < entry.h * entry.v)
                continue;
            // Assemble: each sample repeated over the MCU pixels it covers.
            const int repeatX = hMax / entry.h, repeatY = vMax / entry.v;
            // With luma 2x2, block 3 starts at pixel (8, 8). Chroma 1x1 in that MCU has repeats of
            // 2, so its sample (3, 0) fills columns 6 and 7 of rows 0 and 1.
            for (int b = 0; b < entry.h * entry.v; ++b)
                for (int y = 0; y < 8; ++y)
                    for (int x = 0; x < 8; ++x)
                        for (int j = 0; j < repeatY; ++j)
                            for (int i = 0; i < repeatX; ++i)
                                buffers[position][size_t((((b / entry.h) * 8 + y) * repeatY + j) * mcuWidth +
                                                         ((b % entry.h) * 8 + x) * repeatX + i)] =
                                    stores[position][size_t(b)][size_t(y * 8 + x)];
            stores[position].clear();
            if (++position < entries.size())
                continue;

            // Reached once all components are complete, so a Stop inside an MCU leaves its pixels
            // at 0. Pixels beyond the right and bottom edges are dropped.
            for (int y = 0; y < mcuHeight; ++y) {
                for (int x = 0; x < mcuWidth; ++x) {
                    if (mcuX + x >= picture_.width || mcuY + y >= picture_.height)
                        continue;
                    const size_t i = size_t(y * mcuWidth + x);
                    uint32_t pixel;
                    if (grey) {
                        const int32_t value = std::clamp(buffers[0][i], 0, 255);
                        pixel = Pixel(value, value, value);
                    } else {
                        pixel = ReferencePixel(buffers[0][i], buffers[1][i], buffers[2][i]);
                    }
                    picture_.pixels[size_t(mcuY + y) * size_t(picture_.width) + size_t(mcuX + x)] = pixel;
                }
            }
            mcuX += mcuWidth;
            if (mcuX >= picture_.width) {
                mcuX = 0;
                mcuY += mcuHeight;
                if (mcuY >= picture_.height)
                    done_ = true;
            }
            position = 0;
            if (restartInterval_ > 0 && ++restartCounter_ == restartInterval_) {
                // Bits left in current_ are padding and are given up. After the last MCU this can
                // meet the end marker and stop, when the picture is already complete.
                if (rawByte() != 0xFF)
                    throw Stop{};
                const uint8_t marker = rawByte();
                if (marker < 0xD0 || marker > 0xD7)
                    throw Stop{};
                nextByte();
                std::fill_n(predictor_, 5, 0);
                bitPosition_ = 7;
                // Set after nextByte(), which may have left -1 on meeting another marker.
                restartCounter_ = 0;
            }
        }
    }

    File file_;
    // The caller's object, so that finished pixels outlive a Stop.
    ReferencePicture& picture_;
    uint16_t segment_ = 0;
    uint16_t quant_[4][64] = {};
    Tree dcTrees_[4], acTrees_[4], missing_;
    // Indexed by component id, 1 to 5.
    ComponentEntry components_[6];
    std::vector<int> frameIds_;
    bool frameRead_ = false;
    int restartInterval_ = 0;
    int32_t predictor_[5] = {0, 0, 0, 0, 0};
    int32_t restartCounter_ = 0;
    bool done_ = false;
    uint8_t current_ = 0;
    int bitPosition_ = 7;
};

} // namespace

ReferencePicture ReferenceDecode(const std::vector<uint8_t>& file)
{
    ReferencePicture picture;
    Decoder decoder(file, picture);
    try {
        decoder.run();
    } catch (const Stop&) {
    }
    return picture;
}

int32_t ReferenceCosine(int k) { return T().cosine[k]; }
int32_t ReferenceBasis(int u, int x) { return T().basis(u, x); }
int ReferenceZigZag(int v, int u) { return T().zigzag[v][u]; }

std::array<int32_t, 64> ReferenceTransform(const std::array<int32_t, 64>& zigzagCoefficients)
{
    const Tables& t = T();
    std::array<int32_t, 64> samples{};
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            // A product can reach 1,000,000 * 2^31, so 64 of them need 64 bits and fit with room
            // to spare.
            int64_t sum = 0;
            for (int v = 0; v < 8; ++v)
                for (int u = 0; u < 8; ++u)
                    sum += int64_t(t.idct[x][y][u][v]) * zigzagCoefficients[size_t(t.zigzag[v][u])];
            // The divisor is 1000 * 1000 for the two basis scales, times 4 for the transform's
            // quarter, and division truncates toward zero. A lone DC of 16 gives 7,840,000 /
            // 4,000,000 = 1, so 129. Samples are kept to 32 bits and not limited to 0-255 here.
            samples[size_t(y * 8 + x)] = int32_t(uint32_t(uint64_t(sum / 4000000)) + 128u);
        }
    }
    return samples;
}

// For y 100, cb 228, cr 128 the blue difference is 100: green is 65.586, rounded to 66, and blue
// 277.2, limited to 255, giving 0x6442FF.
uint32_t ReferencePixel(int32_t y, int32_t cb, int32_t cr)
{
    const int32_t blue = WrapAdd(cb, -128);
    const int32_t red = WrapAdd(cr, -128);
    return Pixel(RoundLimit(y + 1.402 * red), RoundLimit(y - 0.34414 * blue - 0.71414 * red),
                 RoundLimit(y + 1.772 * blue));
}

} // namespace jpeg_test
