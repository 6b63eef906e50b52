#pragma once
// The last step of the page's build-time bakers (web/BakeFont.cpp, web/BakePictures.cpp): their
// bytes into the file the page packs, or a line on what went wrong.
#include <fstream>
#include <iostream>
#include <string>

// 0 when `bytes` are in `path`; 1, said as `tool: cannot write PATH`, when they are not.
inline int WriteBake(const char* tool, const char* path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (out) return 0;
    std::cerr << tool << ": cannot write " << path << "\n";
    return 1;
}
