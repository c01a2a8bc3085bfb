// The libFuzzer entry for one target, chosen when the fuzzer is built.
#include "FuzzTargets.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString failure = JOTTERLY_FUZZ_FUNCTION(data, size);
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "fuzz target failed: %s\n", failure.toUtf8().constData());
        std::abort();
    }
    return 0;
}
