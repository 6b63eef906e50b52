#pragma once
// 4x4 matrices for the renderer, column-major as OpenGL takes them. The world is left-handed with y
// up and +z forward; the projections map the camera's +z onto the GL depth range.
#include <array>

#include "engine/Math.h"

namespace platform {

struct Mat4 {
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // m[col * 4 + row]

    float& at(int row, int col) { return m[static_cast<size_t>(col * 4 + row)]; }
    float at(int row, int col) const { return m[static_cast<size_t>(col * 4 + row)]; }
    const float* data() const { return m.data(); }

    static Mat4 Identity() { return {}; }
    static Mat4 Translate(engine::Vector3 t);
    static Mat4 Scale(engine::Vector3 s);
    static Mat4 Rotate(engine::Quaternion q);
    // Translate(p) * Rotate(q) * Scale(s).
    static Mat4 TRS(engine::Vector3 p, engine::Quaternion q, engine::Vector3 s);
    // Vertical field of view in degrees; the camera looks along +z.
    static Mat4 Perspective(float fovYDegrees, float aspect, float nearPlane, float farPlane);
    // Half height `size`; the camera looks along +z.
    static Mat4 Orthographic(float size, float aspect, float nearPlane, float farPlane);
    // Pixels from the bottom-left corner of a width x height screen to clip space.
    static Mat4 Screen(float width, float height);
    // From world space into the space of a camera at `position` turned by `rotation`.
    static Mat4 View(engine::Vector3 position, engine::Quaternion rotation);

    Mat4 operator*(const Mat4& o) const;
    engine::Vector3 TransformPoint(engine::Vector3 p) const;  // with the perspective divide
    engine::Vector3 TransformDirection(engine::Vector3 d) const;
    // General inverse; the identity when the matrix is singular.
    Mat4 Inverse() const;
    // Worked out in double, so its sign holds for the nearly flat matrices of thin objects.
    float Determinant() const;
    // The upper 3x3 of the inverse transpose, column-major, for normals.
    std::array<float, 9> NormalMatrix() const;
};

}  // namespace platform
