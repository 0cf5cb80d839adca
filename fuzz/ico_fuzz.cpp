// Feeds arbitrary bytes to DecodeICO from memory, then releases the list.
#include "decoder_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FuzzDecoder(data, size, DecodeICO);
}
