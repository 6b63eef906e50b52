// The implementations behind Debian's stb headers, which the native build links from Debian's stb
// library; the browser build compiles them itself.
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
