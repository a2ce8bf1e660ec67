// The allocation-failure tests ask for impossible sizes; under AddressSanitizer that must come back
// as a null pointer, as it does from the plain allocator, instead of ending the test run.
extern "C" const char *__asan_default_options()
{
    return "allocator_may_return_null=1";
}
