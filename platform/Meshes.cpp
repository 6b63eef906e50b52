#include "platform/Meshes.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

namespace platform {

using engine::Bounds;
using engine::Color;
using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;
constexpr float kPi = engine::Mathf::PI;

// ---------------------------------------------------------------- MeshData

Bounds MeshData::ComputeBounds() const {
    if (positions.empty()) return {};
    Vector3 lo = positions[0], hi = positions[0];
    for (const Vector3& p : positions) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    return Bounds::FromMinMax(lo, hi);
}

void MeshData::RecomputeNormals() {
    normals.assign(positions.size(), Vector3{});
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
        // Triangles wind clockwise seen from outside (see AddTriangle), so this cross product points out.
        Vector3 n = Vector3::Cross(positions[c] - positions[a], positions[b] - positions[a]);
        normals[a] += n;
        normals[b] += n;
        normals[c] += n;
    }
    for (Vector3& n : normals) n = n.Normalized();
}

uint32_t MeshData::Append(const MeshData& other) {
    auto base = static_cast<uint32_t>(positions.size());
    positions.insert(positions.end(), other.positions.begin(), other.positions.end());
    normals.insert(normals.end(), other.normals.begin(), other.normals.end());
    uvs.insert(uvs.end(), other.uvs.begin(), other.uvs.end());
    for (uint32_t i : other.indices) indices.push_back(base + i);
    return base;
}

namespace {

// Triangles pointing their front (counter-clockwise seen from outside) along the normals.
void AddTriangle(MeshData& m, uint32_t a, uint32_t b, uint32_t c) {
    Vector3 n = Vector3::Cross(m.positions[b] - m.positions[a], m.positions[c] - m.positions[a]);
    Vector3 want = m.normals[a] + m.normals[b] + m.normals[c];
    // This system is left-handed, so the front face is the clockwise one seen from outside; the
    // renderer draws both faces anyway, this keeps the winding consistent for whoever culls.
    if (Vector3::Dot(n, want) > 0) std::swap(b, c);
    m.indices.insert(m.indices.end(), {a, b, c});
}

void AddQuadFaces(MeshData& m, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    AddTriangle(m, a, b, c);
    AddTriangle(m, a, c, d);
}

// A flat face from `origin` spanning `u` and `v`, divided into a grid.
void AddFace(MeshData& m, Vector3 origin, Vector3 u, Vector3 v, Vector3 normal, int divisions) {
    auto base = static_cast<uint32_t>(m.positions.size());
    int d = std::max(1, divisions);
    for (int j = 0; j <= d; ++j)
        for (int i = 0; i <= d; ++i) {
            float s = static_cast<float>(i) / static_cast<float>(d),
                  t = static_cast<float>(j) / static_cast<float>(d);
            m.positions.push_back(origin + u * s + v * t);
            m.normals.push_back(normal);
            m.uvs.push_back({s, t});
        }
    auto at = [&](int i, int j) { return base + static_cast<uint32_t>(j * (d + 1) + i); };
    for (int j = 0; j < d; ++j)
        for (int i = 0; i < d; ++i) AddQuadFaces(m, at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
}

// Surface of revolution around y: `profile` gives (radius, y) from bottom to top.
void AddLathe(MeshData& m, const std::vector<Vector2>& profile, int slices, Vector3 centre, Vector3 scale) {
    auto base = static_cast<uint32_t>(m.positions.size());
    int rings = static_cast<int>(profile.size());
    for (int j = 0; j < rings; ++j) {
        // Normal of the profile from its neighbours: perpendicular to the tangent in the (r, y) plane.
        Vector2 prev = profile[static_cast<size_t>(std::max(0, j - 1))];
        Vector2 next = profile[static_cast<size_t>(std::min(rings - 1, j + 1))];
        Vector2 tangent = next - prev;
        Vector2 n2{tangent.y, -tangent.x};
        float len = n2.Magnitude();
        if (len > 0) n2 = n2 / len;
        for (int i = 0; i <= slices; ++i) {
            float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(slices);
            float cs = std::cos(a), sn = std::sin(a);
            Vector2 p = profile[static_cast<size_t>(j)];
            Vector3 local{p.x * cs, p.y, p.x * sn};
            m.positions.push_back(centre + Vector3::Scale(local, scale));
            Vector3 n{n2.x * cs / scale.x, n2.y / scale.y, n2.x * sn / scale.z};
            m.normals.push_back(n.Normalized());
            m.uvs.push_back({static_cast<float>(i) / static_cast<float>(slices),
                             static_cast<float>(j) / static_cast<float>(std::max(1, rings - 1))});
        }
    }
    auto at = [&](int i, int j) { return base + static_cast<uint32_t>(j * (slices + 1) + i); };
    for (int j = 0; j + 1 < rings; ++j)
        for (int i = 0; i < slices; ++i) {
            // Degenerate rings at the poles give zero-area triangles; harmless.
            AddQuadFaces(m, at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
        }
}

void AddDisc(MeshData& m, Vector3 centre, float radius, Vector3 normal, int slices, Vector3 scale) {
    auto c = static_cast<uint32_t>(m.positions.size());
    m.positions.push_back(centre);
    m.normals.push_back(normal);
    m.uvs.push_back({0.5f, 0.5f});
    for (int i = 0; i <= slices; ++i) {
        float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(slices);
        Vector3 local{radius * std::cos(a), 0, radius * std::sin(a)};
        m.positions.push_back(centre + Vector3::Scale(local, scale));
        m.normals.push_back(normal);
        m.uvs.push_back({0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
    }
    for (int i = 0; i < slices; ++i)
        AddTriangle(m, c, c + 1 + static_cast<uint32_t>(i), c + 2 + static_cast<uint32_t>(i));
}

std::vector<Vector2> SphereProfile(int stacks) {
    std::vector<Vector2> p;
    for (int j = 0; j <= stacks; ++j) {
        float a = -kPi / 2 + kPi * static_cast<float>(j) / static_cast<float>(stacks);
        p.push_back({std::cos(a), std::sin(a)});
    }
    return p;
}

void AddEllipsoid(MeshData& m, Vector3 centre, Vector3 radii, int slices = 24, int stacks = 16) {
    AddLathe(m, SphereProfile(stacks), slices, centre, radii);
}

// A capsule of `radius` from a to b (the segment between the hemisphere centres).
MeshData CapsuleBetween(Vector3 a, Vector3 b, float radius, int slices = 16, int stacks = 6) {
    float half = Vector3::Distance(a, b) * 0.5f;
    std::vector<Vector2> profile;
    for (int j = 0; j <= stacks; ++j) {
        float t = -kPi / 2 + kPi / 2 * static_cast<float>(j) / static_cast<float>(stacks);
        profile.push_back({radius * std::cos(t), -half + radius * std::sin(t)});
    }
    for (int j = 0; j <= stacks; ++j) {
        float t = kPi / 2 * static_cast<float>(j) / static_cast<float>(stacks);
        profile.push_back({radius * std::cos(t), half + radius * std::sin(t)});
    }
    MeshData c;
    AddLathe(c, profile, slices, {}, Vector3::One());
    Vector3 dir = (b - a).Normalized();
    Quaternion q = Quaternion::Identity();
    Vector3 axis = Vector3::Cross(Vector3::Up(), dir);
    float dot = Vector3::Dot(Vector3::Up(), dir);
    if (axis.Magnitude() > 1e-5f)
        q = Quaternion::AngleAxis(std::acos(std::clamp(dot, -1.0f, 1.0f)) * engine::Mathf::Rad2Deg, axis);
    else if (dot < 0)
        q = Quaternion::AngleAxis(180, Vector3::Right());
    Vector3 mid = (a + b) * 0.5f;
    for (Vector3& p : c.positions) p = mid + q * p;
    for (Vector3& n : c.normals) n = q * n;
    return c;
}

// Moves and scales a mesh from the unit box into `box`.
void FitInto(MeshData& m, const Bounds& box) {
    Bounds own = m.ComputeBounds();
    Vector3 size = own.size(), want = box.size();
    Vector3 s{size.x > 0 ? want.x / size.x : 1, size.y > 0 ? want.y / size.y : 1,
              size.z > 0 ? want.z / size.z : 1};
    for (Vector3& p : m.positions) p = box.center + Vector3::Scale(p - own.center, s);
    Vector3 inv{s.x != 0 ? 1 / s.x : 0, s.y != 0 ? 1 / s.y : 0, s.z != 0 ? 1 / s.z : 0};
    for (Vector3& n : m.normals) n = Vector3::Scale(n, inv).Normalized();
}

bool Has(const std::string& lower, std::string_view word) {
    return lower.find(word) != std::string::npos;
}

}  // namespace

// ---------------------------------------------------------------- primitives

MeshData MakeCube(int divisions) {
    MeshData m;
    const float h = 0.5f;
    AddFace(m, {-h, -h, -h}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}, divisions);  // front (-z)
    AddFace(m, {h, -h, h}, {-1, 0, 0}, {0, 1, 0}, {0, 0, 1}, divisions);    // back
    AddFace(m, {h, -h, -h}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}, divisions);    // right
    AddFace(m, {-h, -h, h}, {0, 0, -1}, {0, 1, 0}, {-1, 0, 0}, divisions);  // left
    AddFace(m, {-h, h, -h}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}, divisions);    // top
    AddFace(m, {-h, -h, h}, {1, 0, 0}, {0, 0, -1}, {0, -1, 0}, divisions);  // bottom
    return m;
}

MeshData MakeSphere(int slices, int stacks) {
    MeshData m;
    AddEllipsoid(m, {}, {0.5f, 0.5f, 0.5f}, slices, stacks);
    return m;
}

MeshData MakeCylinder(int slices) {
    MeshData m;
    std::vector<Vector2> side;
    for (int j = 0; j <= 4; ++j) side.push_back({0.5f, -1.0f + 0.5f * static_cast<float>(j)});
    AddLathe(m, side, slices, {}, Vector3::One());
    // The lathe's normals at the ends lean from the end neighbours only; a straight side wants them flat.
    for (size_t i = 0; i < m.normals.size(); ++i)
        m.normals[i] = Vector3{m.positions[i].x, 0, m.positions[i].z}.Normalized();
    AddDisc(m, {0, 1, 0}, 0.5f, Vector3::Up(), slices, Vector3::One());
    AddDisc(m, {0, -1, 0}, 0.5f, Vector3::Down(), slices, Vector3::One());
    return m;
}

MeshData MakeCapsule(int slices, int stacks) {
    return CapsuleBetween({0, -0.5f, 0}, {0, 0.5f, 0}, 0.5f, slices, stacks);
}

MeshData MakePlane(int divisions) {
    MeshData m;
    AddFace(m, {-5, 0, -5}, {10, 0, 0}, {0, 0, 10}, Vector3::Up(), divisions);
    return m;
}

MeshData MakeQuad() {
    MeshData m;
    AddFace(m, {-0.5f, -0.5f, 0}, {1, 0, 0}, {0, 1, 0}, Vector3::Back(), 1);
    return m;
}

MeshData MakeTorus(float majorRadius, float minorRadius, int major, int minor) {
    MeshData m;
    for (int j = 0; j <= major; ++j) {
        float a = 2 * kPi * static_cast<float>(j) / static_cast<float>(major);
        for (int i = 0; i <= minor; ++i) {
            float b = 2 * kPi * static_cast<float>(i) / static_cast<float>(minor);
            Vector3 ring{std::cos(a), 0, std::sin(a)};
            Vector3 n = ring * std::cos(b) + Vector3::Up() * std::sin(b);
            m.positions.push_back(ring * majorRadius + n * minorRadius);
            m.normals.push_back(n);
            m.uvs.push_back({static_cast<float>(j) / static_cast<float>(major),
                             static_cast<float>(i) / static_cast<float>(minor)});
        }
    }
    auto at = [&](int i, int j) { return static_cast<uint32_t>(j * (minor + 1) + i); };
    for (int j = 0; j < major; ++j)
        for (int i = 0; i < minor; ++i)
            AddQuadFaces(m, at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
    return m;
}

bool MakePrimitive(std::string_view name, MeshData& out) {
    if (name == "Cube")
        out = MakeCube();
    else if (name == "Sphere")
        out = MakeSphere();
    else if (name == "Cylinder")
        out = MakeCylinder();
    else if (name == "Capsule")
        out = MakeCapsule();
    else if (name == "Plane")
        out = MakePlane();
    else if (name == "Quad")
        out = MakeQuad();
    else
        return false;
    return true;
}

MeshData MakeModel(std::string_view name, const Bounds& box) {
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    MeshData m;
    if (Has(lower, "table") || Has(lower, "desk")) {
        MeshData top = MakeCube(2);
        for (Vector3& p : top.positions) p = Vector3::Scale(p, {1.0f, 0.1f, 1.0f}) + Vector3{0, 0.45f, 0};
        m = top;
        for (float x : {-0.42f, 0.42f})
            for (float z : {-0.42f, 0.42f}) {
                MeshData leg = MakeCylinder(10);
                for (Vector3& p : leg.positions)
                    p = Vector3::Scale(p, {0.08f, 0.225f, 0.08f}) + Vector3{x, -0.175f, z};
                m.Append(leg);
            }
    } else if (Has(lower, "donut") || Has(lower, "ring") || Has(lower, "torus") || Has(lower, "bagel")) {
        m = MakeTorus(0.35f, 0.15f);
    } else if (Has(lower, "burger") || Has(lower, "sandwich")) {
        // Bun, filling, bun.
        AddEllipsoid(m, {0, 0.25f, 0}, {0.5f, 0.25f, 0.5f});
        AddEllipsoid(m, {0, 0.0f, 0}, {0.55f, 0.08f, 0.55f});
        AddEllipsoid(m, {0, -0.2f, 0}, {0.5f, 0.12f, 0.5f});
    } else if (Has(lower, "cake") || Has(lower, "cheese") || Has(lower, "pie")) {
        m = MakeCylinder(24);
        for (Vector3& p : m.positions) p.y *= 0.3f;
    } else if (Has(lower, "carrot") || Has(lower, "banana") || Has(lower, "sausage") ||
               Has(lower, "hotdog")) {
        m = CapsuleBetween({-0.35f, 0, 0}, {0.35f, 0, 0}, 0.15f);
    } else if (Has(lower, "box") || Has(lower, "wall") || Has(lower, "floor") || Has(lower, "room")) {
        m = MakeCube(4);
    } else {
        // A food-like lump: a sphere a little squashed, with a stalk on top.
        AddEllipsoid(m, {}, {0.5f, 0.45f, 0.5f});
        m.Append(CapsuleBetween({0, 0.4f, 0}, {0.05f, 0.55f, 0}, 0.04f, 8, 3));
    }
    Bounds target = box;
    if (target.extents.x <= 0 && target.extents.y <= 0 && target.extents.z <= 0)
        target = Bounds({}, Vector3::One());
    FitInto(m, target);
    return m;
}

// ---------------------------------------------------------------- the character

namespace {

SkinnedModel BuildCharacter() {
    SkinnedModel model;
    MeshData& m = model.mesh;
    std::vector<uint8_t>& bone = model.bone;
    auto add = [&](const MeshData& part, uint8_t b) {
        m.Append(part);
        bone.resize(m.positions.size(), b);
    };
    auto beginSubmesh = [&] { m.submeshes.push_back({static_cast<uint32_t>(m.indices.size()), 0}); };
    auto endSubmesh = [&] {
        m.submeshes.back().count = static_cast<uint32_t>(m.indices.size()) - m.submeshes.back().first;
    };

    const Vector3 rightShoulder{0.50f, 1.42f, 0}, leftShoulder{-0.50f, 1.42f, 0};
    model.bonePivots = {{0, 0, 0}, rightShoulder, leftShoulder};

    // Clothes: the body and the legs.
    beginSubmesh();
    MeshData body;
    AddEllipsoid(body, {0, 1.05f, 0}, {0.48f, 0.58f, 0.38f}, 28, 20);
    add(body, 0);
    for (float x : {-0.2f, 0.2f}) add(CapsuleBetween({x, 0.14f, 0}, {x, 0.55f, 0}, 0.14f, 12, 4), 0);
    endSubmesh();
    size_t bodyEnd = body.positions.size();

    // Skin: head, arms and hands.
    beginSubmesh();
    MeshData head;
    AddEllipsoid(head, {0, 1.88f, 0}, {0.34f, 0.34f, 0.32f}, 24, 16);
    size_t headFirst = m.positions.size();
    add(head, 0);
    size_t headEnd = m.positions.size();
    size_t armFirst[3] = {0, 0, 0}, armEnd[3] = {0, 0, 0};
    for (int side : {SkinnedModel::RightArm, SkinnedModel::LeftArm}) {
        float sx = side == SkinnedModel::RightArm ? 1.0f : -1.0f;
        Vector3 shoulder = side == SkinnedModel::RightArm ? rightShoulder : leftShoulder;
        Vector3 wrist{sx * 0.62f, 0.80f, 0};
        armFirst[side] = m.positions.size();
        add(CapsuleBetween(shoulder, wrist, 0.11f, 12, 4), static_cast<uint8_t>(side));
        MeshData hand;
        AddEllipsoid(hand, wrist + Vector3{0, -0.1f, 0}, {0.13f, 0.14f, 0.12f}, 12, 8);
        add(hand, static_cast<uint8_t>(side));
        armEnd[side] = m.positions.size();
    }
    endSubmesh();

    // Face details: eyes and mouth, in front of the head (the front is +z).
    beginSubmesh();
    for (float x : {-0.12f, 0.12f}) {
        MeshData eye;
        AddEllipsoid(eye, {x, 1.96f, 0.29f}, {0.05f, 0.065f, 0.03f}, 10, 6);
        add(eye, 0);
    }
    MeshData mouth;
    Vector3 mouthCentre{0, 1.76f, 0.30f};
    AddEllipsoid(mouth, mouthCentre, {0.12f, 0.035f, 0.03f}, 14, 6);
    size_t mouthFirst = m.positions.size();
    add(mouth, 0);
    size_t mouthEnd = m.positions.size();
    endSubmesh();

    size_t n = m.positions.size();
    model.shapes.assign(2, std::vector<Vector3>(n));
    // Shape 0: the mouth opens (taller).
    for (size_t i = mouthFirst; i < mouthEnd; ++i)
        model.shapes[0][i] = {0, (m.positions[i].y - mouthCentre.y) * 2.5f, 0};
    // Shape 1: fat. The belly swells most, the head a little and sinks with the neck, the arms move
    // out and thicken, and the face follows the head.
    for (size_t i = 0; i < bodyEnd; ++i) {
        Vector3 p = m.positions[i];
        float h = (p.y - 1.05f) / 0.58f;
        float swell = 0.9f * std::max(0.0f, 1.0f - h * h) + 0.25f;
        Vector3 out{p.x * swell, (p.y - 1.05f) * 0.12f, p.z * swell * 1.3f};
        if (p.z > 0) out.z *= 1.4f;  // the belly pushes forward
        model.shapes[1][i] = out;
    }
    for (size_t i = bodyEnd; i < headFirst; ++i)
        model.shapes[1][i] = {m.positions[i].x * 0.6f, 0, m.positions[i].z * 0.6f};
    auto headShift = [](Vector3 p) { return Vector3{p.x * 0.25f, 0.06f, p.z * 0.2f + 0.12f}; };
    for (size_t i = headFirst; i < headEnd; ++i)
        model.shapes[1][i] = headShift(m.positions[i] - Vector3{0, 1.88f, 0});
    for (int side : {1, 2}) {
        float sx = side == 1 ? 1.0f : -1.0f;
        for (size_t i = armFirst[side]; i < armEnd[side]; ++i) {
            Vector3 p = m.positions[i];
            Vector3 axisPoint{sx * (0.50f + (1.42f - p.y) / 0.62f * 0.12f), p.y, 0};
            Vector3 radial = p - axisPoint;
            model.shapes[1][i] = Vector3{sx * 0.32f, 0, 0} + radial * 0.7f;
        }
    }
    // Eyes and mouth sit on the head's front, which moves forward and out.
    for (size_t i = armEnd[2]; i < n; ++i)
        model.shapes[1][i] = Vector3{m.positions[i].x * 0.25f, 0.06f, 0.19f};

    model.defaultColors = {Color{0.25f, 0.55f, 0.95f, 1}, Color{1.0f, 0.80f, 0.66f, 1},
                           Color{0.12f, 0.05f, 0.05f, 1}};
    return model;
}

}  // namespace

const SkinnedModel& CharacterModel() {
    static const SkinnedModel model = BuildCharacter();
    return model;
}

void PoseModel(const SkinnedModel& model, const CharacterPose& pose, std::vector<Vector3>& out) {
    const std::vector<Vector3>& base = model.mesh.positions;
    out.assign(base.begin(), base.end());
    for (size_t s = 0; s < model.shapes.size() && s < pose.weights.size(); ++s) {
        float w = pose.weights[s] / 100.0f;
        if (w == 0) continue;
        const std::vector<Vector3>& d = model.shapes[s];
        for (size_t i = 0; i < out.size(); ++i) out[i] += d[i] * w;
    }
    // The arms swing forward (towards +z) and up about the shoulder.
    float lifts[3] = {0, pose.rightArm, pose.leftArm};
    Quaternion turns[3];
    for (int b = 1; b < 3; ++b) turns[b] = Quaternion::AngleAxis(-lifts[b], Vector3::Right());
    for (size_t i = 0; i < out.size(); ++i) {
        uint8_t b = model.bone[i];
        if (b == 0 || lifts[b] == 0) continue;
        Vector3 pivot = model.bonePivots[b];
        out[i] = pivot + turns[b] * (out[i] - pivot);
    }
}

float ArmLift(float t, float length) {
    if (length <= 0 || t <= 0 || t >= length) return 0;
    float s = std::sin(kPi * t / length);
    return 150.0f * s;
}

}  // namespace platform
