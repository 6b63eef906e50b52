/*
 * Builds the renderer's transforms and composes, applies and inverts them. Vectors are columns: in
 * A * B the right-hand matrix acts first, and a translation sits in column 3. The builders start
 * from the identity that a default Mat4 holds and write just the elements that differ.
 * NormalMatrix goes through Inverse, so it shares that method's answer for singular matrices.
 */
#include "platform/Mat4.h"

#include <cmath>

namespace platform {

using engine::Quaternion;
using engine::Vector3;

Mat4 Mat4::Translate(Vector3 t) {
    Mat4 r;
    r.at(0, 3) = t.x;
    r.at(1, 3) = t.y;
    r.at(2, 3) = t.z;
    return r;
}

Mat4 Mat4::Scale(Vector3 s) {
    Mat4 r;
    r.at(0, 0) = s.x;
    r.at(1, 1) = s.y;
    r.at(2, 2) = s.z;
    return r;
}

// Expects a unit quaternion; another length would distort as well as turn. A quarter turn about y
// has y = w = 0.7071, so element (0, 2) is 1 and (2, 2) is 0: +z goes to +x.
Mat4 Mat4::Rotate(Quaternion q) {
    Mat4 r;
    float x = q.x, y = q.y, z = q.z, w = q.w;
    r.at(0, 0) = 1 - 2 * (y * y + z * z);
    r.at(0, 1) = 2 * (x * y - z * w);
    r.at(0, 2) = 2 * (x * z + y * w);
    r.at(1, 0) = 2 * (x * y + z * w);
    r.at(1, 1) = 1 - 2 * (x * x + z * z);
    r.at(1, 2) = 2 * (y * z - x * w);
    r.at(2, 0) = 2 * (x * z - y * w);
    r.at(2, 1) = 2 * (y * z + x * w);
    r.at(2, 2) = 1 - 2 * (x * x + y * y);
    return r;
}

Mat4 Mat4::TRS(Vector3 p, Quaternion q, Vector3 s) {
    // Scaling the columns of the rotation equals multiplying by Scale(s) on the right, and writing
    // column 3 equals multiplying by Translate(p) on the left, so the product needs no full matrix
    // multiplications.
    Mat4 r = Rotate(q);
    for (int row = 0; row < 3; ++row) {
        r.at(row, 0) *= s.x;
        r.at(row, 1) *= s.y;
        r.at(row, 2) *= s.z;
    }
    r.at(0, 3) = p.x;
    r.at(1, 3) = p.y;
    r.at(2, 3) = p.z;
    return r;
}

Mat4 Mat4::Perspective(float fovYDegrees, float aspect, float n, float f) {
    Mat4 r;
    float t = 1.0f / std::tan(fovYDegrees * engine::Mathf::Deg2Rad * 0.5f);
    r.at(0, 0) = t / aspect;
    r.at(1, 1) = t;
    // Camera z runs forward, so w takes +z and near maps to -1, far to +1.
    r.at(2, 2) = (f + n) / (f - n);
    // With n = 1 and f = 3 the depth row is 2z - 3 and w is z: z = 1 gives -1 / 1 = -1, and z = 3
    // gives 3 / 3 = 1. The planes must differ, since both terms divide by f - n.
    r.at(2, 3) = -2.0f * f * n / (f - n);
    r.at(3, 2) = 1;
    r.at(3, 3) = 0;
    return r;
}

Mat4 Mat4::Orthographic(float size, float aspect, float n, float f) {
    Mat4 r;
    r.at(0, 0) = 1.0f / (size * aspect);
    r.at(1, 1) = 1.0f / size;
    // With n = 1 and f = 3 depth becomes z - 2, so 1 maps to -1 and 3 to 1. No divide follows, as
    // w stays 1.
    r.at(2, 2) = 2.0f / (f - n);
    r.at(2, 3) = -(f + n) / (f - n);
    return r;
}

Mat4 Mat4::Screen(float width, float height) {
    Mat4 r;
    r.at(0, 0) = 2.0f / width;
    r.at(1, 1) = 2.0f / height;
    r.at(2, 2) = -0.001f;  // interface depth is unused; keep everything inside the clip range
    r.at(0, 3) = -1;
    r.at(1, 3) = -1;
    return r;
}

Mat4 Mat4::View(Vector3 position, Quaternion rotation) {
    // The inverse of "turn, then move" is "move back, then turn back", hence this order. A camera
    // at (0, 0, 5) without a turn sees the world point (0, 0, 7) at (0, 0, 2).
    return Rotate(Quaternion::Inverse(Quaternion::Normalize(rotation))) * Translate(-position);
}

Mat4 Mat4::operator*(const Mat4& o) const {
    Mat4 r;
    for (int c = 0; c < 4; ++c)
        for (int rr = 0; rr < 4; ++rr) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += at(rr, k) * o.at(k, c);
            r.at(rr, c) = s;
        }
    return r;
}

Vector3 Mat4::TransformPoint(Vector3 p) const {
    float x = at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3);
    float y = at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3);
    float z = at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3);
    float w = at(3, 0) * p.x + at(3, 1) * p.y + at(3, 2) * p.z + at(3, 3);
    // A w of 0 has no finite point to divide to, so the undivided coordinates come back. Under
    // Perspective that happens for points in the camera's own plane, z = 0.
    if (w != 0 && w != 1) return {x / w, y / w, z / w};
    return {x, y, z};
}

Vector3 Mat4::TransformDirection(Vector3 d) const {
    // Column 3 is left out, so translation has no effect. The result is not normalized and carries
    // the matrix's scale.
    return {at(0, 0) * d.x + at(0, 1) * d.y + at(0, 2) * d.z,
            at(1, 0) * d.x + at(1, 1) * d.y + at(1, 2) * d.z,
            at(2, 0) * d.x + at(2, 1) * d.y + at(2, 2) * d.z};
}

float Mat4::Determinant() const {
    // Expands along row 0 with signs +, -, +, -. For c = 1 the minor uses columns 0, 2 and 3.
    auto a = [&](int r, int c) { return static_cast<double>(at(r, c)); };
    double det = 0;
    for (int c = 0; c < 4; ++c) {
        // The minor without row 0 and column c.
        int k[3], n = 0;
        for (int j = 0; j < 4; ++j)
            if (j != c) k[n++] = j;
        double minor = a(1, k[0]) * (a(2, k[1]) * a(3, k[2]) - a(2, k[2]) * a(3, k[1])) -
                       a(1, k[1]) * (a(2, k[0]) * a(3, k[2]) - a(2, k[2]) * a(3, k[0])) +
                       a(1, k[2]) * (a(2, k[0]) * a(3, k[1]) - a(2, k[1]) * a(3, k[0]));
        det += (c % 2 == 0 ? 1 : -1) * a(0, c) * minor;
    }
    return static_cast<float>(det);
}

Mat4 Mat4::Inverse() const {
    // Cofactor expansion (the usual 4x4 form).
    const auto& a = m;
    std::array<float, 16> inv{};
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
              a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    // The array holds the adjugate in the same column-major layout, so column 0 of the matrix
    // times row 0 of the adjugate gives the determinant. A uniform scale of 2 has inv[0] = 4 and
    // det = 8, hence 0.5 on the diagonal. The threshold also turns very small scales into the
    // identity: a uniform 1e-7 has a determinant near 1e-21.
    float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    if (std::fabs(det) < 1e-20f) return {};
    Mat4 r;
    for (size_t i = 0; i < 16; ++i) r.m[i] = inv[i] / det;
    return r;
}

std::array<float, 9> Mat4::NormalMatrix() const {
    // Normals need the inverse scale to stay perpendicular: after stretching x by 2, their x is
    // halved. Lengths change too, so whoever applies this must normalize again.
    Mat4 inv = Inverse();
    std::array<float, 9> n{};
    // (inverse)^T: element (row, col) of the result is inv(col, row).
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) n[static_cast<size_t>(c * 3 + r)] = inv.at(c, r);
    return n;
}

}  // namespace platform
