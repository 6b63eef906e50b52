// The browser build's getenv. The C library's own copies the whole environment in a static
// constructor that runs before every other one; that call into the page stops the link from running
// the game's static constructors at build time (-sEVAL_CTORS), and the slow phone runs them at every
// start. This one copies the environment at the first getenv instead: still at run time, once the
// page has filled it (LANG is the browser's language), so every caller reads what it read before.
// Nothing in this build sets variables, so the copy stays true.
#include <stdlib.h>
#include <string.h>
#include <wasi/api.h>

namespace {
char** ReadEnvironment() {
    static char* empty[] = {nullptr};
    size_t count = 0, size = 0;
    if (__wasi_environ_sizes_get(&count, &size) != __WASI_ERRNO_SUCCESS) return empty;
    auto** table = static_cast<char**>(malloc(sizeof(char*) * (count + 1)));
    auto* text = static_cast<char*>(malloc(size ? size : 1));
    if (!table || !text) return empty;
    table[count] = nullptr;
    if (__wasi_environ_get(reinterpret_cast<uint8_t**>(table), reinterpret_cast<uint8_t*>(text)) !=
        __WASI_ERRNO_SUCCESS)
        return empty;
    return table;
}
}  // namespace

extern "C" char* getenv(const char* name) {
    static char** const environment = ReadEnvironment();
    const size_t length = strchrnul(name, '=') - name;
    if (length == 0 || name[length]) return nullptr;
    for (char** entry = environment; *entry; ++entry)
        if (!strncmp(name, *entry, length) && (*entry)[length] == '=') return *entry + length + 1;
    return nullptr;
}
