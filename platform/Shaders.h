#pragma once
// The renderer's shaders. Each is written once in the subset of GLSL that both desktop GLSL 3.30 core
// and GLSL ES 3.00 accept (explicit precision, in/out, texture(), float literals, no implicit int to
// float conversions); only the first lines differ.
#include <string>

namespace platform {

enum class ShaderDialect { Desktop330, Es300 };
enum class ShaderStage { Vertex, Fragment };
enum class ShaderKind {
    Lit,          // meshes: material colour, directional and point lights, ambient, fog, bending
    LitTextured,  // the same with the material's texture
    Unlit,        // vertex-coloured textured triangles: interface, text, sprites, strokes, particles
    UnlitPlain,   // the same without a texture: plain rectangles, strokes
    Sky,          // the sky gradient behind everything
    Present,      // the finished frame copied to the window, pixel for pixel
};

std::string ShaderSource(ShaderKind kind, ShaderStage stage, ShaderDialect dialect);
const char* ShaderName(ShaderKind kind);

constexpr int kMaxLights = 4;

}  // namespace platform
