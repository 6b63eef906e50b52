/*
 * Wraps GL programs, textures and vertex buffers in objects that create their GL names on first
 * use and delete them in their destructors. A Program goes through Start, then Finish, and only
 * then can it be used or asked for uniforms. Textures and meshes take CPU data through their
 * upload methods, with HalveRgba supplying a texture's smaller levels. GpuMesh holds indexed
 * geometry that is mostly set once, while StreamBuffer refills one growing buffer. Both record
 * their vertex layout in a vertex array, so drawing needs little more than binding it.
 */
#include "platform/GlObjects.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace platform {

namespace {

// The info log of a shader, as one string.
std::string ShaderLog(GLuint shader) {
    // Logs longer than the buffer are cut; GL ends what it writes with a null, and the zeroed
    // array reads as an empty string if it writes nothing.
    char log[2048] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    return log;
}

// With a buffer bound, GL reads the pointer argument of its attribute and draw calls as a byte
// offset into that buffer, hence the cast.
const void* Offset(size_t bytes) {
    return reinterpret_cast<const void*>(bytes);
}

}  // namespace

std::vector<uint8_t> HalveRgba(const std::vector<uint8_t>& rgba, int width, int height) {
    // Each smaller texel is the picture sampled bilinearly at its centre, as a GL's own mipmap
    // generation does: for even sizes the mean of a 2 x 2 block.
    const int w = std::max(1, width / 2), h = std::max(1, height / 2);
    std::vector<uint8_t> out(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    if (width % 2 == 0 && height % 2 == 0) {
        // Even sizes sample each block at its middle: weights of exactly a half, so the float sum
        // below is the exact mean and rounding it half up is (a + b + c + d + 2) / 4.
        const size_t stride = static_cast<size_t>(width) * 4;
        for (size_t j = 0; j < static_cast<size_t>(h); ++j) {
            const uint8_t* top = rgba.data() + 2 * j * stride;
            const uint8_t* bottom = top + stride;
            uint8_t* dst = out.data() + j * static_cast<size_t>(w) * 4;
            for (size_t x = 0; x < static_cast<size_t>(w); ++x)
                for (size_t c = 0; c < 4; ++c) {
                    const size_t at = x * 8 + c;
                    // The bytes are summed as int, so four of them cannot overflow. Texels 10, 11,
                    // 12, 12 give 47 / 4 = 11, and 1, 2, 2, 1 give 8 / 4 = 2, the mean 1.5 rounded
                    // up.
                    dst[x * 4 + c] =
                        static_cast<uint8_t>((top[at] + top[at + 4] + bottom[at] + bottom[at + 4] + 2) / 4);
                }
        }
        return out;
    }
    // Reached when either size is odd, including a side already down to 1. Coordinates are clamped
    // because the right or lower neighbour may lie outside the picture.
    auto at = [&](int x, int y, int c) {
        x = std::clamp(x, 0, width - 1);
        y = std::clamp(y, 0, height - 1);
        return static_cast<float>(
            rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4 +
                 static_cast<size_t>(c)]);
    };
    // The true ratio, not 2, so that an odd size is covered to its far edge. Width 5 gives w = 2
    // and sx = 2.5: the samples sit at u = 0.75 and u = 3.25, symmetrical about the middle texel
    // 2.
    const float sx = static_cast<float>(width) / static_cast<float>(w),
                sy = static_cast<float>(height) / static_cast<float>(h);
    for (int j = 0; j < h; ++j) {
        float v = (static_cast<float>(j) + 0.5f) * sy - 0.5f;
        int y0 = static_cast<int>(std::floor(v));
        float fy = v - static_cast<float>(y0);
        for (int i = 0; i < w; ++i) {
            float u = (static_cast<float>(i) + 0.5f) * sx - 0.5f;
            int x0 = static_cast<int>(std::floor(u));
            float fx = u - static_cast<float>(x0);
            for (int c = 0; c < 4; ++c) {
                float top = at(x0, y0, c) * (1 - fx) + at(x0 + 1, y0, c) * fx;
                float bottom = at(x0, y0 + 1, c) * (1 - fx) + at(x0 + 1, y0 + 1, c) * fx;
                // Both weights lie between 0 and 1, so the blend stays within the byte range and
                // needs rounding only.
                out[(static_cast<size_t>(j) * static_cast<size_t>(w) + static_cast<size_t>(i)) * 4 +
                    static_cast<size_t>(c)] = static_cast<uint8_t>(std::lround(top * (1 - fy) + bottom * fy));
            }
        }
    }
    return out;
}

Program::~Program() {
    for (GLuint s : shaders_)
        if (s) glDeleteShader(s);
    if (id_) glDeleteProgram(id_);
}

void Program::Start(ShaderKind kind, ShaderDialect dialect) {
    kind_ = kind;
    GLenum stages[2] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER};
    ShaderStage ours[2] = {ShaderStage::Vertex, ShaderStage::Fragment};
    for (int i = 0; i < 2; ++i) {
        shaders_[i] = glCreateShader(stages[i]);
        std::string source = ShaderSource(kind, ours[i], dialect);
        // GL copies the source during glShaderSource, so the string may go out of scope at the end
        // of each pass.
        const char* text = source.c_str();
        glShaderSource(shaders_[i], 1, &text, nullptr);
        glCompileShader(shaders_[i]);
    }
    id_ = glCreateProgram();
    glAttachShader(id_, shaders_[0]);
    glAttachShader(id_, shaders_[1]);
    // Linked without looking at the compile results: a shader that failed makes the link fail too,
    // and Finish finds that out.
    glLinkProgram(id_);
}

bool Program::Finish(std::string& error) {
    // The first status asked waits for the driver; asking none before every program is started
    // lets it compile them side by side. A program links only when both its shaders compiled, so
    // the link status alone tells whether all went well; each question is a round trip to a
    // browser's GPU process.
    GLint ok = 0;
    glGetProgramiv(id_, GL_LINK_STATUS, &ok);
    std::string failure;
    if (!ok) {
        // Only on failure are the stages asked, and the loop stops at the first one that did not
        // compile, so the message names the vertex shader when both are broken.
        const char* stageNames[2] = {"vertex", "fragment"};
        for (int i = 0; i < 2 && failure.empty(); ++i) {
            glGetShaderiv(shaders_[i], GL_COMPILE_STATUS, &ok);
            if (!ok)
                failure = std::string(ShaderName(kind_)) + " " + stageNames[i] +
                          " shader: " + ShaderLog(shaders_[i]);
        }
        // Both stages compiled, so the trouble lies in joining them and the program's own log has
        // the reason.
        if (failure.empty()) {
            char log[2048] = {};
            glGetProgramInfoLog(id_, sizeof log, nullptr, log);
            failure = std::string(ShaderName(kind_)) + " program: " + log;
        }
    }
    // A shader still attached is only marked for deletion and goes away with its program, so a
    // linked program keeps working. The zeros stop the destructor from deleting the names again.
    for (GLuint& s : shaders_) {
        if (s) glDeleteShader(s);
        s = 0;
    }
    if (failure.empty()) return true;
    error = failure;
    glDeleteProgram(id_);
    // Zero tells the destructor that the program is already gone.
    id_ = 0;
    return false;
}

bool Program::Build(ShaderKind kind, ShaderDialect dialect, std::string& error) {
    Start(kind, dialect);
    return Finish(error);
}

// Asks the driver once per name and remembers the answer. A missing uniform's -1 is kept as well,
// so it is not looked up again; glUniform calls ignore that location.
GLint Program::Uniform(const char* name) {
    auto it = locations_.find(name);
    if (it != locations_.end()) return it->second;
    GLint loc = glGetUniformLocation(id_, name);
    locations_.emplace(name, loc);
    return loc;
}

Texture::~Texture() {
    if (id_) glDeleteTextures(1, &id_);
}

void Texture::Define(int width, int height, GLint internalFormat, GLenum format, const unsigned char* pixels,
                     GLint minFilter, GLint wrap) {
    if (!id_) glGenTextures(1, &id_);
    width_ = width;
    height_ = height;
    glBindTexture(GL_TEXTURE_2D, id_);
    // Rows are tightly packed. GL's default alignment of 4 would expect a coverage row 5 bytes
    // wide to take 8, and would skew the picture.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

void Texture::Upload(int width, int height, const unsigned char* rgba, bool mipmaps, bool repeat) {
    Define(width, height, GL_RGBA8, GL_RGBA, rgba, mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR,
           repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    // Define leaves the texture bound, and the level uploads below rely on that.
    if (!mipmaps) return;
    // The smaller levels are made here rather than with glGenerateMipmap: a software GL builds them
    // with a shader of its own, compiled on first use, which cost the start a tenth of a second.
    std::vector<uint8_t> level(rgba, rgba + static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    int w = width, h = height;
    // Runs down to 1 x 1, since a mipmapped filter needs the full chain for the texture to be
    // complete. A 5 x 3 picture gets level 1 at 2 x 1 and level 2 at 1 x 1. Each level is made
    // from the one before, so HalveRgba must see the old w and h before they are halved.
    for (GLint n = 1; w > 1 || h > 1; ++n) {
        level = HalveRgba(level, w, h);
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
        glTexImage2D(GL_TEXTURE_2D, n, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, level.data());
    }
}

void Texture::UploadCoverage(int width, int height, const unsigned char* coverage) {
    Define(width, height, GL_R8, GL_RED, coverage, GL_LINEAR, GL_CLAMP_TO_EDGE);
}

GpuMesh::~GpuMesh() {
    if (vao_) glDeleteVertexArrays(1, &vao_);
    // No check is needed here: glDeleteBuffers skips names that are 0.
    glDeleteBuffers(3, vbo_);
    if (ibo_) glDeleteBuffers(1, &ibo_);
}

void GpuMesh::Upload(const MeshData& mesh, bool dynamic) {
    if (!vao_) {
        glGenVertexArrays(1, &vao_);
        glGenBuffers(3, vbo_);
        glGenBuffers(1, &ibo_);
    }
    glBindVertexArray(vao_);
    GLenum usage = dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
    vertexCount_ = mesh.positions.size();
    // This size serves positions and normals alike, so the mesh must bring a normal for each
    // position.
    auto bytes3 = static_cast<GLsizeiptr>(vertexCount_ * sizeof(engine::Vector3));
    glBindBuffer(GL_ARRAY_BUFFER, vbo_[0]);
    glBufferData(GL_ARRAY_BUFFER, bytes3, mesh.positions.data(), usage);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(engine::Vector3), Offset(0));
    glBindBuffer(GL_ARRAY_BUFFER, vbo_[1]);
    glBufferData(GL_ARRAY_BUFFER, bytes3, mesh.normals.data(), usage);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(engine::Vector3), Offset(0));
    glBindBuffer(GL_ARRAY_BUFFER, vbo_[2]);
    // Vertices without texture coordinates get (0, 0); a copy is made only to add them.
    std::vector<engine::Vector2> padded;
    const std::vector<engine::Vector2>* uvs = &mesh.uvs;
    if (uvs->size() != vertexCount_) {
        padded = mesh.uvs;
        padded.resize(vertexCount_);
        uvs = &padded;
    }
    // Static even for a dynamic mesh, as UpdateVertices replaces only positions and normals; the
    // indices below are static for the same reason.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexCount_ * sizeof(engine::Vector2)),
                 uvs->data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(engine::Vector2), Offset(0));
    // The index buffer binding is part of the vertex array's state, so it has to be made while
    // vao_ is bound; Draw then gets it back with the array.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(uint32_t)),
                 mesh.indices.data(), GL_STATIC_DRAW);
    indexCount_ = static_cast<uint32_t>(mesh.indices.size());
    submeshes_ = mesh.submeshes;
    // A mesh without submeshes becomes a single one that covers all its indices.
    if (submeshes_.empty()) submeshes_.push_back({0, indexCount_});
    // The makers work the closures out as they finish a mesh (in the browser, a warm-up run of
    // them then has that code compiled off the page's thread); other meshes get them here.
    closures_ = mesh.closures;
    // closure() looks entries up by submesh index, so the list is used only if it has one entry
    // per submesh; otherwise it is rebuilt in submesh order.
    if (closures_.size() != submeshes_.size()) {
        closures_.clear();
        for (const MeshData::Submesh& sm : submeshes_)
            closures_.push_back(ClosureOf(mesh, sm.first, sm.count));
    }
    bounds_ = mesh.ComputeBounds();
    // Unbinding keeps a later index buffer binding from changing this mesh's vertex array.
    glBindVertexArray(0);
}

void GpuMesh::UpdateVertices(const std::vector<engine::Vector3>& positions,
                             const std::vector<engine::Vector3>& normals) {
    // A different count is ignored and the old vertices stay: the buffers keep the size Upload
    // gave them, and the indices refer to that many vertices.
    if (!vao_ || positions.size() != vertexCount_ || normals.size() != vertexCount_) return;
    auto bytes = static_cast<GLsizeiptr>(vertexCount_ * sizeof(engine::Vector3));
    glBindBuffer(GL_ARRAY_BUFFER, vbo_[0]);
    glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, positions.data());
    glBindBuffer(GL_ARRAY_BUFFER, vbo_[1]);
    glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, normals.data());
}

void GpuMesh::Draw(uint32_t first, uint32_t count) const {
    if (!vao_ || count == 0) return;
    glBindVertexArray(vao_);
    // The first argument counts indices while GL wants bytes: first = 36 starts at byte 144.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                   Offset(first * sizeof(uint32_t)));
}

StreamBuffer::~StreamBuffer() {
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (vbo_) glDeleteBuffers(1, &vbo_);
}

void StreamBuffer::Upload(const std::vector<UnlitVertex>& vertices) {
    if (!vao_) {
        glGenVertexArrays(1, &vao_);
        glGenBuffers(1, &vbo_);
        // The layout is recorded once. Positions and texture coordinates use the same locations as
        // in GpuMesh, colour takes 3, and location 1 stays disabled because these vertices have no
        // normals.
        glBindVertexArray(vao_);
        glBindBuffer(GL_ARRAY_BUFFER, vbo_);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(UnlitVertex),
                              Offset(offsetof(UnlitVertex, x)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(UnlitVertex),
                              Offset(offsetof(UnlitVertex, u)));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, sizeof(UnlitVertex),
                              Offset(offsetof(UnlitVertex, r)));
    }
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    size_t bytes = vertices.size() * sizeof(UnlitVertex);
    // Reserves twice the need, so small growth does not reallocate. At 36 bytes a vertex, 100
    // vertices need 3600 and reserve 7200; a later 150 need 5400 and fit. The buffer keeps its
    // name when its storage is replaced, so the recorded layout still holds.
    if (bytes > capacity_) {
        capacity_ = bytes * 2;
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity_), nullptr, GL_STREAM_DRAW);
    }
    if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), vertices.data());
}

// Here first and count are in vertices, not bytes, and should stay within the last Upload: the
// spare room behind it holds older or undefined data.
void StreamBuffer::Draw(GLint first, GLsizei count) const {
    if (!vao_ || count <= 0) return;
    glBindVertexArray(vao_);
    glDrawArrays(GL_TRIANGLES, first, count);
}

}  // namespace platform
