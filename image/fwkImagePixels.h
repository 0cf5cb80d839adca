// Row conversions shared by the decoders: stored pixel bytes into the record's 32-bit pixels. They work
// on whole rows so the loops stay tight; inputs are read with memcpy, so no alignment is assumed.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "image/fwkImage.h"

static_assert(std::endian::native == std::endian::little, "pixel rows are loaded as little-endian words");

// Blue, green, red byte triples into pixels with bits 24-31 zero.
inline void ExpandBgr24(const uint8_t* in, uint32_t* out, int64_t count)
{
    int64_t i = 0;
    // Eight pixels are 24 bytes: three 64-bit words.
    for (; i + 8 <= count; i += 8, in += 24) {
        uint64_t a, b, c;
        std::memcpy(&a, in, 8);
        std::memcpy(&b, in + 8, 8);
        std::memcpy(&c, in + 16, 8);
        out[i] = uint32_t(a) & 0x00FFFFFFu;
        out[i + 1] = uint32_t(a >> 24) & 0x00FFFFFFu;
        out[i + 2] = uint32_t((a >> 48) | (b << 16)) & 0x00FFFFFFu;
        out[i + 3] = uint32_t(b >> 8) & 0x00FFFFFFu;
        out[i + 4] = uint32_t(b >> 32) & 0x00FFFFFFu;
        out[i + 5] = uint32_t((b >> 56) | (c << 8)) & 0x00FFFFFFu;
        out[i + 6] = uint32_t(c >> 16) & 0x00FFFFFFu;
        out[i + 7] = uint32_t(c >> 40);
    }
    for (; i < count; ++i, in += 3)
        out[i] = uint32_t(in[0]) | (uint32_t(in[1]) << 8) | (uint32_t(in[2]) << 16);
}

// Separate red, green and blue planes into pixels with bits 24-31 zero. The compiler's own vector code
// for the plain loop takes 2.0 to 2.4 times as long as these byte interleaves (decoders_bench
// BM_PixelRows_MergeRgbPlanes, vs_plain 0.41-0.50), so they stay.
inline void MergeRgbPlanes(const uint8_t* red, const uint8_t* green, const uint8_t* blue, uint32_t* out, int64_t count)
{
    int64_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= count; i += 16) {
        const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(red + i));
        const __m128i g = _mm_loadu_si128(reinterpret_cast<const __m128i*>(green + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(blue + i));
        const __m128i blueGreenLow = _mm_unpacklo_epi8(b, g);
        const __m128i blueGreenHigh = _mm_unpackhi_epi8(b, g);
        const __m128i redLow = _mm_unpacklo_epi8(r, zero);
        const __m128i redHigh = _mm_unpackhi_epi8(r, zero);
        __m128i* const to = reinterpret_cast<__m128i*>(out + i);
        _mm_storeu_si128(to, _mm_unpacklo_epi16(blueGreenLow, redLow));
        _mm_storeu_si128(to + 1, _mm_unpackhi_epi16(blueGreenLow, redLow));
        _mm_storeu_si128(to + 2, _mm_unpacklo_epi16(blueGreenHigh, redHigh));
        _mm_storeu_si128(to + 3, _mm_unpackhi_epi16(blueGreenHigh, redHigh));
    }
#endif
    for (; i < count; ++i)
        out[i] = (uint32_t(red[i]) << 16) | (uint32_t(green[i]) << 8) | blue[i];
}

// Little-endian 32-bit pixels, masked (0x00FFFFFF drops the fourth byte, 0xFFFFFFFF keeps it).
inline void CopyBgra32(const uint8_t* in, uint32_t* out, int64_t count, uint32_t keep)
{
    if (count <= 0)
        return; // an empty row may have no buffer at all
    if (keep == 0xFFFFFFFFu) {
        std::memcpy(out, in, size_t(count) * 4);
        return;
    }
    for (int64_t i = 0; i < count; ++i) {
        uint32_t v;
        std::memcpy(&v, in + 4 * i, 4);
        out[i] = v & keep;
    }
}

// Sizes the pixel array for count pixels that the decoder goes on to write, every one of them; they are
// not cleared first (old pixels when the storage is reused, undefined values when it is new). A decoder
// that ends up writing fewer clears the rest itself; true only when there is no pixel to clear.
inline bool PreparePixels(imageData& record, size_t count)
{
    SizeWithoutClearing(record.pixels, count);
    return count == 0;
}

// Makes pixels hold count zeros, for decoders that leave black whatever their data do not reach.
inline void ZeroFillPixels(PictureBuffer<uint32_t>& pixels, size_t count) { pixels.assign(count, 0); }

