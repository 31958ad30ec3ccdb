// Test stand-in for the verify library: GetCIDW writes $OSTRA_TEST_CID (UTF-8) as UTF-16, and
// every load of the library is logged to $OSTRA_TEST_LOADLOG.
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

__attribute__((constructor)) void LogLoad()
{
    if (const char *log = std::getenv("OSTRA_TEST_LOADLOG")) {
        if (FILE *f = std::fopen(log, "a")) {
            std::fputs("loaded\n", f);
            std::fclose(f);
        }
    }
}

} // namespace

#if OSTRA_WITH_GETCIDW
// ASCII is enough for the tests; each byte becomes one UTF-16 unit.
extern "C" __attribute__((visibility("default"))) int GetCIDW(char16_t *buffer, int capacity)
{
    const char *id = std::getenv("OSTRA_TEST_CID");
    if (!id) id = "";
    int i = 0;
    for (; id[i] && i < capacity; ++i) buffer[i] = static_cast<unsigned char>(id[i]);
    if (i < capacity) buffer[i] = 0;
    return i;
}
#else
extern "C" __attribute__((visibility("default"))) int SomethingElse() { return 0; }
#endif
