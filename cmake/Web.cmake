# The browser build (emcmake cmake -S . -B build/web): Debian's emscripten, offline.
# Included from the top CMakeLists.txt only when EMSCRIPTEN is set.

# Tests, benchmarks, fuzz targets and sanitizers are for the native builds only.
set(MUNCH_TESTS OFF CACHE BOOL "Build the tests" FORCE)
set(MUNCH_BENCH OFF CACHE BOOL "Build the benchmarks" FORCE)
set(MUNCH_FUZZ OFF CACHE BOOL "Build the libFuzzer targets (clang only)" FORCE)
set(MUNCH_SANITIZE OFF CACHE BOOL "Build with AddressSanitizer and UndefinedBehaviorSanitizer" FORCE)
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE Release CACHE STRING "" FORCE)
endif()

# The header-only libraries come from the host's Debian packages. The toolchain only looks inside
# emscripten's sysroot, and adding /usr/include as a whole would put glibc's headers in front of
# emscripten's libc, so only their own folders are linked into a private include folder and the
# packages are found through small config files of our own.
set(MUNCH_HOST_INCLUDE "${CMAKE_BINARY_DIR}/host-include")
file(MAKE_DIRECTORY "${MUNCH_HOST_INCLUDE}")
foreach(dir nlohmann CLI stb)
  if(NOT EXISTS "/usr/include/${dir}")
    message(FATAL_ERROR "/usr/include/${dir} is missing: run scripts/deps.sh build")
  endif()
  file(CREATE_LINK "/usr/include/${dir}" "${MUNCH_HOST_INCLUDE}/${dir}" SYMBOLIC)
endforeach()
foreach(pkg_target IN ITEMS "nlohmann_json;nlohmann_json::nlohmann_json;3.11.0" "CLI11;CLI11::CLI11;2.3.0")
  list(GET pkg_target 0 pkg)
  list(GET pkg_target 1 target)
  list(GET pkg_target 2 version)
  string(TOLOWER "${pkg}" pkg)
  file(WRITE "${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/${pkg}-config.cmake"
    "if(NOT TARGET ${target})\n"
    "  add_library(${target} INTERFACE IMPORTED)\n"
    "  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES \"${MUNCH_HOST_INCLUDE}\")\n"
    "endif()\n")
  file(WRITE "${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/${pkg}-config-version.cmake"
    "set(PACKAGE_VERSION ${version})\nset(PACKAGE_VERSION_COMPATIBLE TRUE)\n")
endforeach()

# Debian's emscripten has libc++ 13: no floating-point <charconv>, no std::bit_cast. A small header
# fills the gaps in every translation unit, so the shared sources stay as they are.
add_compile_options("SHELL:-include ${CMAKE_CURRENT_LIST_DIR}/../web/compat/LibcxxGaps.h")

# Debian's emscripten optimises its JavaScript with Debian's acorn (node-acorn), which lives where
# Debian's own Node looks but another Node (say, a newer one installed beside it) does not.
set(CMAKE_CXX_LINKER_LAUNCHER "${CMAKE_COMMAND};-E;env;NODE_PATH=/usr/share/nodejs")

# The scene loader, the save store and the command line report failures by exception. The browser's
# own exception handling: emscripten's JavaScript one sends every call that may throw out through a
# JavaScript trampoline and back, which costs a tenth of the start and of the wasm's size.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)

# The same warnings as the native build, less the one clang does not know (the native build checks it).
get_target_property(MUNCH_WARNING_FLAGS munch_warnings INTERFACE_COMPILE_OPTIONS)
list(REMOVE_ITEM MUNCH_WARNING_FLAGS -Wshadow=local)
# The old libc++ needs the experimental coroutine traits, and clang takes a routine that starts its
# own next run for endless recursion.
list(APPEND MUNCH_WARNING_FLAGS -Wno-deprecated-experimental-coroutine -Wno-infinite-recursion)
set_target_properties(munch_warnings PROPERTIES INTERFACE_COMPILE_OPTIONS "${MUNCH_WARNING_FLAGS}")

# What the platform layer links in the browser: emscripten's GLFW on a WebGL 2 context and its
# OpenAL on Web Audio; stb's headers from Debian (their implementations: web/StbImplementations.cpp).
add_library(munch_web_platform INTERFACE)
target_include_directories(munch_web_platform SYSTEM INTERFACE "${MUNCH_HOST_INCLUDE}/stb"
  "${EMSCRIPTEN_SYSROOT}/include/AL")
target_link_options(munch_web_platform INTERFACE -sUSE_GLFW=3 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -lopenal)
