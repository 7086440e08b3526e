// The libFuzzer entry points of one target, named by DOVETEL_FUZZ_RUN.

#include "fuzz/targets.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::startUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzz::DOVETEL_FUZZ_RUN(data, size);
}
