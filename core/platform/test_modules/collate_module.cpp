// A stand-in locale module for the collation tests. It orders text in
// reverse, so a test can tell its answers from byte comparison.
#include <cstring>

#ifdef QL_COLLATE_WITHOUT_EXPORT
extern "C" __attribute__((visibility("default"))) int vnCompareSomethingElse(const char* a, const char* b)
#else
extern "C" __attribute__((visibility("default"))) int vnCollate(const char* a, const char* b)
#endif
{
    return std::strcmp(b, a);
}
