#pragma once
// Small owners of GL objects: programs with their uniform locations, textures and vertex buffers.
// They need a current context; the renderer creates and destroys them while its window's is.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Gl.h"
#include "platform/Meshes.h"
#include "platform/Shaders.h"

namespace platform {

class Program {
public:
    Program() = default;
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Compiles and links; false with the driver's message in `error`.
    bool Build(ShaderKind kind, ShaderDialect dialect, std::string& error);
    // The same in two halves: Start hands the sources to the driver and asks nothing back, Finish
    // asks how it went. Starting every program before finishing any lets a driver compile them
    // in parallel (in a browser, with KHR_parallel_shader_compile).
    void Start(ShaderKind kind, ShaderDialect dialect);
    bool Finish(std::string& error);
    void Use() const { glUseProgram(id_); }
    GLint Uniform(const char* name);  // -1 when the program has no such uniform

private:
    GLuint id_ = 0;
    GLuint shaders_[2] = {0, 0};  // between Start and Finish
    ShaderKind kind_ = ShaderKind::Lit;
    std::unordered_map<std::string, GLint> locations_;
};

// A picture at half its size in each direction (at least 1), each texel the picture sampled
// bilinearly at its centre: the next smaller mipmap level. Rows of 4 bytes a pixel.
std::vector<uint8_t> HalveRgba(const std::vector<uint8_t>& rgba, int width, int height);

class Texture {
public:
    Texture() = default;
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Rows from the top, 4 bytes a pixel; mipmaps for minification.
    void Upload(int width, int height, const unsigned char* rgba, bool mipmaps = true, bool repeat = false);
    // Rows from the top, one byte a pixel (GL_R8), filtered, clamped, without mipmaps: a quarter of
    // the bytes of the same picture as white with alpha. Shaders read the byte as red.
    void UploadCoverage(int width, int height, const unsigned char* coverage);
    GLuint id() const { return id_; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    // Makes the texture if need be and gives it level 0 (magnified linearly).
    void Define(int width, int height, GLint internalFormat, GLenum format, const unsigned char* pixels,
                GLint minFilter, GLint wrap);
    GLuint id_ = 0;
    int width_ = 0, height_ = 0;
};

// A mesh on the GPU: positions, normals and texture coordinates (locations 0, 1, 2) and indices.
class GpuMesh {
public:
    GpuMesh() = default;
    ~GpuMesh();
    GpuMesh(const GpuMesh&) = delete;
    GpuMesh& operator=(const GpuMesh&) = delete;

    void Upload(const MeshData& mesh, bool dynamic = false);
    // Replaces positions and normals of an uploaded mesh with the same vertex count.
    void UpdateVertices(const std::vector<engine::Vector3>& positions,
                        const std::vector<engine::Vector3>& normals);
    void Draw(uint32_t first, uint32_t count) const;
    const std::vector<MeshData::Submesh>& submeshes() const { return submeshes_; }
    // How submesh i encloses space, as the mesh's maker found it or else worked out at upload (moved
    // vertices keep their triangles).
    Closure closure(size_t submesh) const {
        return submesh < closures_.size() ? closures_[submesh] : Closure::Open;
    }
    // The box around the uploaded positions.
    const engine::Bounds& bounds() const { return bounds_; }
    uint32_t indexCount() const { return indexCount_; }

private:
    GLuint vao_ = 0, vbo_[3] = {0, 0, 0}, ibo_ = 0;
    uint32_t indexCount_ = 0;
    size_t vertexCount_ = 0;
    std::vector<MeshData::Submesh> submeshes_;
    std::vector<Closure> closures_;
    engine::Bounds bounds_;
};

// Vertex-coloured triangles built on the CPU each frame (interface, text, sprites, strokes, particles).
struct UnlitVertex {
    float x, y, z;
    float u, v;
    float r, g, b, a;
};

class StreamBuffer {
public:
    StreamBuffer() = default;
    ~StreamBuffer();
    StreamBuffer(const StreamBuffer&) = delete;
    StreamBuffer& operator=(const StreamBuffer&) = delete;

    void Upload(const std::vector<UnlitVertex>& vertices);
    void Draw(GLint first, GLsizei count) const;

private:
    GLuint vao_ = 0, vbo_ = 0;
    size_t capacity_ = 0;
};

}  // namespace platform
