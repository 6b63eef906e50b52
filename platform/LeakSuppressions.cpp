// The leak checker of the sanitizer build ignores what the graphics and sound drivers keep for the
// life of the process (Mesa, LLVM, X and the OpenAL backends allocate once and never free). Only the
// drivers' own libraries are named, so a leak in our code is still reported.
#if defined(__SANITIZE_ADDRESS__)
#define MUNCH_HAS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MUNCH_HAS_ASAN 1
#endif
#endif

#ifdef MUNCH_HAS_ASAN
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libGLX_mesa.so\n"
           "leak:libGLX.so\n"
           "leak:libGLdispatch.so\n"
           "leak:swrast_dri.so\n"
           "leak:libgallium\n"
           "leak:libLLVM\n"
           "leak:libX11.so\n"
           "leak:libxcb\n"
           "leak:libglfw.so\n"
           "leak:libopenal.so\n"
           "leak:libasound.so\n"
           "leak:libpulse\n"
           "leak:libdbus\n";
}
#endif
