// The icon reader on arbitrary bytes.

#include "fuzz/IconFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vellinor::FuzzIconFormat(data, size, vellinor::iofICO);
    return 0;
}
