#if __has_include("tests/support/helper.h")
#endif
