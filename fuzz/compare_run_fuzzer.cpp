// Fuzz target: two fonts through the whole comparison run, plotting and listing on, in a fresh
// directory; any file written outside the report and the plot directory aborts the run.
#include "fuzz/fuzz_harness.h"
#include "fuzz/write_guard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    zen_fuzz::compare_run(data, size);
    return 0;
}
