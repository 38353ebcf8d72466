// One fuzz target: libFuzzer calls the entry named by VR_FUZZ_ENTRY with each input.

#include <cstdio>
#include <cstdlib>

#include "fuzz/FuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const vr::fuzz::Entry* entry = [] {
        const vr::fuzz::Entry* e = vr::fuzz::FindEntry(VR_FUZZ_ENTRY);
        if (!e) {
            std::fprintf(stderr, "no fuzz entry named %s\n", VR_FUZZ_ENTRY);
            std::abort();
        }
        return e;
    }();
    return entry->run(data, size);
}
