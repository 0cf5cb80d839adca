// Feeds arbitrary bytes to DecodeICO through an in-memory data file, then releases the list.
#include "decoder_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FuzzDecoder(data, size, "fuzz.ico", [](const std::string& name, imageData*& list) { DecodeICO(name, list, 0, 0); });
}
