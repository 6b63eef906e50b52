/*
 * Builds the program's meshes from code or OBJ text: primitives, coloured models and a posable
 * character. The Add helpers append vertices with their normals and let AddTriangle choose the
 * winding from those normals, so normals must be in place before faces. Models are assembled part
 * by part, fitted to a box and then classified by FindClosures, which has to run after the last
 * change to indices or submeshes. The character keeps a rest mesh with a bone per vertex and
 * offsets per shape, from which PoseModel works out positions.
 */
#include "platform/Meshes.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <memory>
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
    // Starting from a real vertex, not from zero, keeps the origin out of the bounds of a mesh
    // that lies away from it.
    Vector3 lo = positions[0], hi = positions[0];
    for (const Vector3& p : positions) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    return Bounds::FromMinMax(lo, hi);
}

void MeshData::RecomputeNormals() {
    // Discards the old normals and sums the face normals at every vertex. The cross products keep
    // their length, so larger triangles weigh more. Triangles that share a vertex are smoothed
    // across it, while separate vertices at the same place keep a hard edge. Indices must lie
    // within positions.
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
    // The stored closures describe the old index ranges, so they are dropped. Indices are shifted
    // by the vertices already present: with 24 of them, the other mesh's index 5 becomes 29. The
    // other mesh's submeshes are not taken over; the caller marks the ranges. `other` must be a
    // different mesh, as its vectors are read while these grow.
    closures.clear();
    auto base = static_cast<uint32_t>(positions.size());
    positions.insert(positions.end(), other.positions.begin(), other.positions.end());
    normals.insert(normals.end(), other.normals.begin(), other.normals.end());
    uvs.insert(uvs.end(), other.uvs.begin(), other.uvs.end());
    for (uint32_t i : other.indices) indices.push_back(base + i);
    return base;
}

namespace {

// Open addressing over 64-bit keys with a 32-bit value each. All ones marks a free slot: no grid
// key (63 bits) or edge key (two places, the first below the second) is ever all ones.
class KeyTable {
public:
    // Room for `items` keys at most half the slots full, so every probe ends soon. Values are only
    // given as keys come, so only the keys are filled in beforehand.
    explicit KeyTable(size_t items) {
        // Slots stay a power of two so that a mask can wrap the probes: 10 items need 20 slots and
        // get 32, with bits_ = 5. The table does not grow, so adding more keys than it was sized
        // for could leave a probe without a free slot to stop at.
        size_t slots = 16;
        while (slots < items * 2) slots <<= 1;
        keys_.assign(slots, kFree);
        values_.reset(new int32_t[slots]);
        mask_ = slots - 1;
        for (size_t s = slots; s > 1; s >>= 1) ++bits_;
    }
    // The value of `key`, made 0 (and `made` set) when the key is new.
    int32_t& At(uint64_t key, bool& made) {
        // The multiplication spreads the key into the high bits, and the shift keeps the top bits_
        // of them: 59 places for 32 slots. A taken slot sends the probe to the next one, wrapping
        // at the end. The value array starts uninitialized, so the 0 written for a new key is
        // needed.
        size_t slot = static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - bits_)) & mask_;
        while (keys_[slot] != key && keys_[slot] != kFree) slot = (slot + 1) & mask_;
        made = keys_[slot] == kFree;
        if (made) {
            keys_[slot] = key;
            values_[slot] = 0;
        }
        return values_[slot];
    }

private:
    static constexpr uint64_t kFree = ~uint64_t{0};
    std::vector<uint64_t> keys_;
    std::unique_ptr<int32_t[]> values_;
    size_t mask_ = 0;
    int bits_ = 0;
};

}  // namespace

Closure ClosureOf(const MeshData& mesh, uint32_t first, uint32_t count) {
    // Accepts whole triangles inside the index list; anything else counts as open. The sum is
    // formed in size_t so that a large `first` cannot wrap around 32 bits and slip past the check.
    if (count < 3 || count % 3 != 0 || static_cast<size_t>(first) + count > mesh.indices.size())
        return Closure::Open;
    uint32_t lowest = mesh.indices[first], highest = lowest;
    for (uint32_t i = first; i < first + count; ++i) {
        if (mesh.indices[i] >= mesh.positions.size()) return Closure::Open;
        lowest = std::min(lowest, mesh.indices[i]);
        highest = std::max(highest, mesh.indices[i]);
    }
    // Places on a grid a millionth of the part's size: a lathe's seam closes within rounding. This
    // runs for every mesh on the first frame, so it makes no sort: each vertex is placed once
    // (corners share vertices), places and edges are counted in hash tables.
    Vector3 lo = mesh.positions[mesh.indices[first]], hi = lo;
    for (uint32_t i = first; i < first + count; ++i) {
        const Vector3& p = mesh.positions[mesh.indices[i]];
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    const Vector3 centre = (lo + hi) * 0.5f;
    // The floor keeps a part whose vertices coincide from dividing by zero. For a part 2 units
    // long a cell is 2e-6, so an offset of 1 falls in cell 500000. Offsets reach about a million
    // cells at most, which fits the 21 bits q keeps.
    const float cell = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z, 1e-6f}) * 1e-6f;
    auto q = [&](float x) {
        // llround without the library call where the two agree: for 0 <= v < 2^52, rounding half
        // away from zero is the truncation of v + 0.5, exact in double.
        const float v = x / cell;
        const auto rounded = v >= 0.0f && v < 4.5e15f ? static_cast<uint64_t>(static_cast<double>(v) + 0.5)
                                                      : static_cast<uint64_t>(std::llround(v));
        return rounded & 0x1FFFFF;
    };
    constexpr uint32_t kUnplaced = ~uint32_t{0};
    // A part's vertices are mostly a block of their own in a mesh of several parts.
    const size_t span = static_cast<size_t>(highest - lowest) + 1;
    std::vector<uint32_t> placeOf(span, kUnplaced);  // by vertex, from the lowest
    std::vector<uint32_t> placeAt(count);
    KeyTable places(std::min<size_t>(count, span));
    int32_t placeCount = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t v = mesh.indices[first + i];
        uint32_t& placed = placeOf[v - lowest];
        if (placed == kUnplaced) {
            const Vector3 p = mesh.positions[v] - lo;
            bool made = false;
            // Three 21-bit cell numbers make one 63-bit key. Vertices in the same cell get the
            // same place number, so the copies along seams and hard edges count as one corner.
            int32_t& place = places.At(q(p.x) << 42 | q(p.y) << 21 | q(p.z), made);
            if (made) place = placeCount++;
            placed = static_cast<uint32_t>(place);
        }
        placeAt[i] = placed;
    }
    // Every directed edge; a closed, consistently wound surface runs each as often the other way.
    // Each edge between two places keeps the balance of its runs, up (from the lower place) less
    // down; the surface is closed when every balance comes back to 0.
    KeyTable edges(count);
    size_t unbalanced = 0;
    bool anyTriangle = false;
    double volume = 0;
    for (uint32_t i = 0; i < count; i += 3) {
        const uint64_t pa = placeAt[i], pb = placeAt[i + 1], pc = placeAt[i + 2];
        // Two equal corners leave one edge run once each way, which cancels itself, so skipping
        // the triangle does not disturb the balances. The pole triangles of a lathe end here.
        if (pa == pb || pb == pc || pa == pc) continue;  // no area
        anyTriangle = true;
        for (auto [from, to] : {std::pair{pa, pb}, std::pair{pb, pc}, std::pair{pc, pa}}) {
            bool made = false;
            // The lower place goes into the high half, so both directions share one key. A run
            // from 3 to 7 adds 1 and a run from 7 to 3 takes it away. `unbalanced` follows the
            // edges that are off 0 as they change, which saves a second pass over the table.
            int32_t& balance = edges.At(from < to ? from << 32 | to : to << 32 | from, made);
            const bool wasBalanced = balance == 0;
            balance += from < to ? 1 : -1;
            if (wasBalanced)
                ++unbalanced;
            else if (balance == 0)
                --unbalanced;
        }
        // The sum is six times the signed volume of the tetrahedra spanned from the centre. For a
        // closed surface the choice of origin does not matter, but measuring from the centre keeps
        // the terms small for a part far from the origin.
        const uint32_t* t = &mesh.indices[first + i];
        const Vector3 p = mesh.positions[t[0]] - centre, q3 = mesh.positions[t[1]] - centre,
                      r = mesh.positions[t[2]] - centre;
        volume += static_cast<double>(Vector3::Dot(p, Vector3::Cross(q3, r)));
    }
    // A sheet with a back on the same vertices balances its edges yet encloses nothing, so a zero
    // volume is open too. Otherwise the sign of the volume tells the two windings apart.
    if (!anyTriangle || volume == 0 || unbalanced != 0) return Closure::Open;
    return volume > 0 ? Closure::Outward : Closure::Inward;
}

void FindClosures(MeshData& mesh) {
    // Entries run parallel to the submeshes; a mesh without submeshes gets one entry for all its
    // indices.
    mesh.closures.clear();
    if (mesh.submeshes.empty())
        mesh.closures.push_back(ClosureOf(mesh, 0, static_cast<uint32_t>(mesh.indices.size())));
    for (const MeshData::Submesh& sm : mesh.submeshes)
        mesh.closures.push_back(ClosureOf(mesh, sm.first, sm.count));
}

namespace {

// Triangles pointing their front (counter-clockwise seen from outside) along the normals.
void AddTriangle(MeshData& m, uint32_t a, uint32_t b, uint32_t c) {
    // Reads the three vertices' normals, so they must have been pushed already. For corners
    // (0,0,0), (1,0,0), (0,1,0) the cross product is +z: with normals along +z the dot product is
    // 3 and b and c swap, with normals along -z it is -3 and the order stays.
    Vector3 n = Vector3::Cross(m.positions[b] - m.positions[a], m.positions[c] - m.positions[a]);
    Vector3 want = m.normals[a] + m.normals[b] + m.normals[c];
    // This system is left-handed, so the front face is the clockwise one seen from outside; the
    // renderer draws both faces anyway, this keeps the winding consistent for whoever culls.
    if (Vector3::Dot(n, want) > 0) std::swap(b, c);
    m.indices.insert(m.indices.end(), {a, b, c});
}

void AddQuadFaces(MeshData& m, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    // The corners must follow the quad's outline, since it is split along the diagonal from a to
    // c.
    AddTriangle(m, a, b, c);
    AddTriangle(m, a, c, d);
}

// A flat face from `origin` spanning `u` and `v`, divided into a grid.
void AddFace(MeshData& m, Vector3 origin, Vector3 u, Vector3 v, Vector3 normal, int divisions) {
    auto base = static_cast<uint32_t>(m.positions.size());
    // A face gets (d + 1) * (d + 1) vertices of its own, so neighbouring faces keep a hard edge
    // between them. With d = 2 that is 9 vertices in rows of 3, and at(1, 1) is base + 4, the
    // middle one.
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
        // Turning the tangent clockwise points outwards because the profile runs from bottom to
        // top: a straight wall has tangent (0, 1) and normal (1, 0). The end rings have one
        // neighbour, so they use a one-sided tangent.
        Vector2 n2{tangent.y, -tangent.x};
        float len = n2.Magnitude();
        if (len > 0) n2 = n2 / len;
        // The first and last columns lie at the same angle but are separate vertices, because u
        // must be 0 in one and 1 in the other.
        for (int i = 0; i <= slices; ++i) {
            float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(slices);
            float cs = std::cos(a), sn = std::sin(a);
            Vector2 p = profile[static_cast<size_t>(j)];
            Vector3 local{p.x * cs, p.y, p.x * sn};
            m.positions.push_back(centre + Vector3::Scale(local, scale));
            // Normals are divided by the scale while positions are multiplied, which keeps them
            // perpendicular on a stretched surface. No component of the scale may therefore be
            // zero.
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
    // The rim gets vertices of its own even where a side wall has some at the same places, which
    // keeps the edge sharp. Its first point is repeated at the end: with 4 slices the rim is c + 1
    // to c + 5 and the last triangle is c, c + 4, c + 5.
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
        // Angles run from -90 to 90 degrees; two stacks give about (0, -1), (1, 0) and (0, 1). The
        // radius of 1 lets AddEllipsoid pass its radii as the scale.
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
    // The upper hemisphere repeats the full radius where the lower one ended, half a segment
    // further up, and the faces between those two rings form the tube. With 6 stacks the profile
    // has 14 rings.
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
    // Turns the capsule from the y axis onto the segment. Parallel directions have no usable cross
    // product: the same direction needs no turn, and the opposite one takes half a turn about x.
    // The clamp keeps rounding from pushing the dot product outside the domain of acos.
    if (axis.Magnitude() > 1e-5f)
        q = Quaternion::AngleAxis(std::acos(std::clamp(dot, -1.0f, 1.0f)) * engine::Mathf::Rad2Deg, axis);
    else if (dot < 0)
        q = Quaternion::AngleAxis(180, Vector3::Right());
    Vector3 mid = (a + b) * 0.5f;
    for (Vector3& p : c.positions) p = mid + q * p;
    for (Vector3& n : c.normals) n = q * n;
    return c;
}

}  // namespace

// ---------------------------------------------------------------- primitives

MeshData MakeCube(int divisions) {
    // The six faces share no vertices, so the corners stay sharp. They are divided alike, which
    // makes the border points of adjoining faces coincide and lets ClosureOf match their edges.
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
    // The caps must come after the loop over the normals, which would otherwise overwrite theirs
    // as well.
    AddDisc(m, {0, 1, 0}, 0.5f, Vector3::Up(), slices, Vector3::One());
    AddDisc(m, {0, -1, 0}, 0.5f, Vector3::Down(), slices, Vector3::One());
    return m;
}

MeshData MakeCapsule(int slices, int stacks) {
    // Hemisphere centres at -0.5 and 0.5 with radius 0.5 give a total height of 2, the same as the
    // cylinder's.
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
            // `ring` points from the axis to the middle of the tube, and n from there to the
            // surface. Being a unit vector, n serves both as the normal and, times the minor
            // radius, as the offset. Both loops repeat their first angle at the end for the
            // texture seam.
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
    // Reached after a name matched exactly, case included. An unknown name has returned before
    // this and left `out` as it was.
    FindClosures(out);
    return true;
}

namespace {

// A model made of coloured parts, one submesh each.
struct PartBuilder {
    MeshData mesh;
    // Runs parallel to mesh.submeshes: Begin adds an entry to both, which ties a colour to its
    // range of indices.
    std::vector<Color> colors;
    void Begin(Color c) {
        // The range starts at the current end of the indices with count 0, and End fills in the
        // count from what was appended since. The calls must pair up before the next Begin, or the
        // part stays empty.
        mesh.submeshes.push_back({static_cast<uint32_t>(mesh.indices.size()), 0});
        colors.push_back(c);
    }
    void End() {
        mesh.submeshes.back().count =
            static_cast<uint32_t>(mesh.indices.size()) - mesh.submeshes.back().first;
    }
    // One part from one piece.
    void Part(Color c, const MeshData& piece) {
        Begin(c);
        mesh.Append(piece);
        End();
    }
};

MeshData Moved(MeshData m, Vector3 scale, Vector3 offset, float turnY = 0) {
    // Points are scaled, then turned about y, then shifted, so the scale works along the piece's
    // own axes. Normals take the inverse scale and the turn without the shift; an axis flattened
    // to 0 gives 0 instead of a division by zero.
    Quaternion q = Quaternion::AngleAxis(turnY, Vector3::Up());
    for (Vector3& p : m.positions) p = q * Vector3::Scale(p, scale) + offset;
    Vector3 inv{scale.x != 0 ? 1 / scale.x : 0, scale.y != 0 ? 1 / scale.y : 0,
                scale.z != 0 ? 1 / scale.z : 0};
    for (Vector3& n : m.normals) n = (q * Vector3::Scale(n, inv)).Normalized();
    return m;
}

MeshData Ellipsoid(Vector3 centre, Vector3 radii, int slices = 20, int stacks = 12) {
    MeshData m;
    AddEllipsoid(m, centre, radii, slices, stacks);
    return m;
}

// A wedge: a right triangular prism standing on y, pointing along +z.
MeshData Wedge(float width, float depth, float height, float y) {
    MeshData m;
    Vector3 a{-width / 2, y, -depth / 2}, b{width / 2, y, -depth / 2}, c{0, y, depth / 2};
    Vector3 up{0, height, 0};
    auto side = [&](Vector3 p, Vector3 q) {
        Vector3 n = Vector3::Cross(up, q - p).Normalized();
        Vector3 centre = (a + b + c) / 3.0f;
        // The cross product may point either way depending on the order of p and q, so it is
        // compared with the direction from the triangle's centre to the middle of the side and
        // flipped if it points inwards. AddFace then winds the side to match.
        if (Vector3::Dot(n, (p + q) * 0.5f - centre) < 0) n = -n;
        AddFace(m, p, q - p, up, n, 2);
    };
    side(a, b);
    side(b, c);
    side(c, a);
    for (float h : {0.0f, height}) {
        auto base = static_cast<uint32_t>(m.positions.size());
        Vector3 n = h > 0 ? Vector3::Up() : Vector3::Down();
        for (Vector3 p : {a, b, c}) {
            m.positions.push_back(p + Vector3{0, h, 0});
            m.normals.push_back(n);
            m.uvs.push_back({0.5f, 0.5f});
        }
        AddTriangle(m, base, base + 1, base + 2);
    }
    return m;
}

MeshData Disc(float radius, float thickness, Vector3 centre) {
    // The cylinder has radius 0.5 and height 2, which explains the factors: radius 0.5 and
    // thickness 0.1 give the scale (1, 0.05, 1).
    return Moved(MakeCylinder(20), {radius * 2, thickness / 2, radius * 2}, centre);
}

void BuildModel(std::string_view recipe, PartBuilder& b) {
    // Measurements matter relative to one another, since MakeModel rescales the result. The order
    // of the parts sets the order of the colours handed out. A recipe that matches no branch adds
    // nothing, and MakeModel takes the empty mesh as failure.
    const Color wood{0.55f, 0.35f, 0.18f, 1}, white{0.97f, 0.96f, 0.92f, 1}, green{0.3f, 0.72f, 0.25f, 1},
        brown{0.42f, 0.24f, 0.12f, 1}, plate{0.93f, 0.93f, 0.95f, 1};
    if (recipe == "Table") {
        b.Part(wood, Moved(MakeCube(2), {1.0f, 0.1f, 1.0f}, {0, 0.45f, 0}));
        b.Begin(Color{0.36f, 0.22f, 0.12f, 1});
        for (float x : {-0.42f, 0.42f})
            for (float z : {-0.42f, 0.42f})
                b.mesh.Append(Moved(MakeCylinder(10), {0.08f, 0.225f, 0.08f}, {x, -0.175f, z}));
        b.End();
    } else if (recipe == "Apple") {
        b.Part({0.86f, 0.12f, 0.1f, 1}, Ellipsoid({}, {0.5f, 0.45f, 0.5f}));
        b.Part(brown, CapsuleBetween({0, 0.38f, 0}, {0.05f, 0.6f, 0}, 0.04f, 8, 3));
        b.Part(green,
               Moved(Ellipsoid({}, {0.14f, 0.03f, 0.07f}, 10, 6), Vector3::One(), {0.14f, 0.52f, 0}, 20));
    } else if (recipe == "Banana") {
        // A curved chain of capsules, brown at both tips.
        b.Begin({1.0f, 0.86f, 0.22f, 1});
        const int n = 6;
        for (int i = 0; i < n; ++i) {
            float t0 = -0.9f + 1.8f * static_cast<float>(i) / n,
                  t1 = -0.9f + 1.8f * static_cast<float>(i + 1) / n;
            auto at = [](float t) { return Vector3{0.6f * std::sin(t), -0.45f * std::cos(t) + 0.2f, 0}; };
            // Thins the chain towards its ends: the first segment, from -0.9 to -0.6, gets a
            // radius of about 0.113, and the one from -0.3 to 0 about 0.151.
            float r = 0.16f * (1.0f - 0.35f * std::fabs(t0 + t1) / 1.8f);
            b.mesh.Append(CapsuleBetween(at(t0), at(t1), r, 12, 3));
        }
        b.End();
        b.Begin(brown);
        // The tips sit at angles of -0.95 and 0.95, a little beyond the chain's ends at -0.9 and
        // 0.9.
        b.mesh.Append(Ellipsoid({0.6f * std::sin(-0.95f), -0.45f * std::cos(-0.95f) + 0.2f, 0},
                                {0.06f, 0.06f, 0.06f}, 8, 5));
        b.mesh.Append(Ellipsoid({0.6f * std::sin(0.95f), -0.45f * std::cos(0.95f) + 0.2f, 0},
                                {0.06f, 0.06f, 0.06f}, 8, 5));
        b.End();
    } else if (recipe == "Sandwich") {
        // Two triangles of bread with ham and lettuce between.
        b.Begin({0.96f, 0.86f, 0.62f, 1});
        b.mesh.Append(Wedge(1.0f, 0.9f, 0.22f, -0.4f));
        b.mesh.Append(Wedge(1.0f, 0.9f, 0.22f, 0.12f));
        b.End();
        b.Part({0.95f, 0.55f, 0.6f, 1}, Wedge(1.04f, 0.94f, 0.14f, -0.18f));
        b.Part(green, Wedge(1.08f, 0.98f, 0.08f, -0.04f));
    } else if (recipe == "Donut") {
        b.Part({0.82f, 0.56f, 0.3f, 1}, MakeTorus(0.32f, 0.17f));
        MeshData icing = MakeTorus(0.32f, 0.15f);
        // Flattens the lower half of the ring to y = 0.04 and lifts the top to 0.15 * 0.9 + 0.04 =
        // 0.175, just above the dough's 0.17. The old normals no longer fit this shape, hence the
        // recomputation.
        for (Vector3& p : icing.positions) p.y = std::max(p.y, 0.0f) * 0.9f + 0.04f;
        icing.RecomputeNormals();
        b.Part({1.0f, 0.45f, 0.72f, 1}, icing);
    } else if (recipe == "Burger") {
        const Color bun{0.88f, 0.56f, 0.22f, 1};
        b.Begin(bun);
        AddEllipsoid(b.mesh, {0, 0.12f, 0}, {0.5f, 0.3f, 0.5f});
        // Cuts the top bun flat at 0.14. The loop covers the whole mesh, so it must stand before
        // the lower bun is appended; later it would lift that one to 0.14 too.
        for (Vector3& p : b.mesh.positions) p.y = std::max(p.y, 0.14f);
        b.mesh.Append(Disc(0.48f, 0.16f, {0, -0.3f, 0}));
        b.End();
        b.Part({0.36f, 0.18f, 0.08f, 1}, Disc(0.52f, 0.14f, {0, -0.13f, 0}));
        // The slice is scaled before it is turned, so it stays square. Its corners reach 0.9 *
        // 0.707 = 0.636 from the middle and stick out over the patty's radius of 0.52.
        b.Part({1.0f, 0.8f, 0.15f, 1}, Moved(MakeCube(1), {0.9f, 0.03f, 0.9f}, {0, -0.04f, 0}, 45));
        b.Part(green, Disc(0.55f, 0.05f, {0, 0.0f, 0}));
    } else if (recipe == "Pizza") {
        // A whole pie: crust, cheese and pepperoni.
        b.Part({0.86f, 0.6f, 0.28f, 1}, Disc(0.5f, 0.1f, {0, -0.05f, 0}));
        b.Part({1.0f, 0.84f, 0.35f, 1}, Disc(0.44f, 0.04f, {0, 0.02f, 0}));
        b.Begin({0.8f, 0.15f, 0.1f, 1});
        for (int i = 0; i < 6; ++i) {
            // Six slices stand 60 degrees apart, and the constant turns the whole ring by 0.3
            // radians.
            float a = static_cast<float>(i) * kPi / 3 + 0.3f;
            b.mesh.Append(Disc(0.08f, 0.03f, {0.25f * std::cos(a), 0.05f, 0.25f * std::sin(a)}));
        }
        b.mesh.Append(Disc(0.08f, 0.03f, {0, 0.05f, 0}));
        b.End();
    } else if (recipe == "FriedChicken") {
        // A drumstick: crumbed meat on a bone.
        b.Part({0.78f, 0.46f, 0.14f, 1},
               Moved(Ellipsoid({}, {0.36f, 0.3f, 0.3f}), Vector3::One(), {-0.15f, 0, 0}, 0));
        b.Begin(white);
        b.mesh.Append(CapsuleBetween({0.1f, 0, 0}, {0.5f, 0, 0}, 0.07f, 10, 3));
        b.mesh.Append(Ellipsoid({0.52f, 0.06f, 0}, {0.08f, 0.08f, 0.08f}, 10, 6));
        b.mesh.Append(Ellipsoid({0.52f, -0.06f, 0}, {0.08f, 0.08f, 0.08f}, 10, 6));
        b.End();
    } else if (recipe == "Cake") {
        b.Part({0.98f, 0.9f, 0.78f, 1}, Moved(MakeCylinder(24), {0.9f, 0.2f, 0.9f}, {0, -0.15f, 0}));
        b.Part({1.0f, 0.55f, 0.7f, 1}, Moved(MakeCylinder(24), {0.94f, 0.06f, 0.94f}, {0, 0.1f, 0}));
        // The cherry's lowest point is 0.27 - 0.11 = 0.16, exactly the top of the icing at 0.1 +
        // 0.06.
        b.Part({0.85f, 0.05f, 0.15f, 1}, Ellipsoid({0, 0.27f, 0}, {0.11f, 0.11f, 0.11f}, 12, 8));
    } else if (recipe == "SushiPlatter") {
        b.Part({0.2f, 0.2f, 0.22f, 1}, Moved(MakeCube(2), {1.0f, 0.08f, 0.6f}, {0, -0.2f, 0}));
        b.Begin(white);
        for (int i = 0; i < 3; ++i)
            b.mesh.Append(Moved(MakeCube(1), {0.24f, 0.14f, 0.3f},
                                {-0.32f + 0.32f * static_cast<float>(i), -0.09f, 0}));
        b.End();
        // The three slices are merged first because Part takes a single piece. The layers meet:
        // the board ends at -0.16, the rice runs from there to -0.02, and the fish from -0.02 to
        // 0.04.
        b.Part({1.0f, 0.5f, 0.3f, 1}, [&] {
            MeshData fish;
            for (int i = 0; i < 3; ++i)
                fish.Append(Moved(MakeCube(1), {0.27f, 0.06f, 0.34f},
                                  {-0.32f + 0.32f * static_cast<float>(i), 0.01f, 0}));
            return fish;
        }());
    } else if (recipe == "RoastTurkey") {
        b.Part({0.66f, 0.36f, 0.14f, 1}, Ellipsoid({0, 0.02f, 0}, {0.42f, 0.3f, 0.34f}));
        b.Begin({0.6f, 0.3f, 0.1f, 1});
        for (float x : {-1.0f, 1.0f})
            b.mesh.Append(Ellipsoid({0.2f * x, 0.0f, 0.3f}, {0.12f, 0.12f, 0.2f}, 12, 8));
        b.End();
        b.Begin(white);
        for (float x : {-1.0f, 1.0f})
            b.mesh.Append(CapsuleBetween({0.22f * x, 0.02f, 0.45f}, {0.24f * x, 0.05f, 0.58f}, 0.04f, 8, 3));
        b.End();
        b.Part(plate, Disc(0.55f, 0.04f, {0, -0.3f, 0}));
    }
}

}  // namespace

const std::vector<std::string_view>& ModelRecipes() {
    // The names must match the branches of BuildModel, which are a separate list. The vector is
    // built on the first call and its reference stays valid afterwards.
    static const std::vector<std::string_view> recipes{"Table", "Apple",        "Banana",     "Sandwich",
                                                       "Donut", "Burger",       "Pizza",      "FriedChicken",
                                                       "Cake",  "SushiPlatter", "RoastTurkey"};
    return recipes;
}

namespace {

// Without a box the model keeps its proportions, its longest side 1 and its centre at the origin;
// a designed box is filled, stretching the model to it.
void FitModel(MeshData& mesh, const Bounds& box) {
    Bounds own = mesh.ComputeBounds();
    Vector3 size = own.size();
    bool noBox = box.extents.x <= 0 && box.extents.y <= 0 && box.extents.z <= 0;
    float longest = std::max({size.x, size.y, size.z, 1e-6f});
    Vector3 want = noBox ? size / longest : box.size();
    Vector3 centre = noBox ? Vector3{} : box.center;
    // A model of size (1, 0.5, 2) without a box is scaled by 0.5 on every axis, to (0.5, 0.25, 1).
    // An axis on which the model is flat keeps factor 1, as no factor could stretch it. A box with
    // zero extent on one axis flattens the model there.
    Vector3 k{size.x > 0 ? want.x / size.x : 1, size.y > 0 ? want.y / size.y : 1,
              size.z > 0 ? want.z / size.z : 1};
    for (Vector3& p : mesh.positions) p = centre + Vector3::Scale(p - own.center, k);
    Vector3 inv{k.x != 0 ? 1 / k.x : 0, k.y != 0 ? 1 / k.y : 0, k.z != 0 ? 1 / k.z : 0};
    for (Vector3& n : mesh.normals) n = Vector3::Scale(n, inv).Normalized();
}

}  // namespace

bool MakeModel(std::string_view recipe, const Bounds& box, MeshData& out, std::vector<Color>& partColors) {
    PartBuilder b;
    BuildModel(recipe, b);
    // An unknown recipe leaves both outputs untouched.
    if (b.mesh.positions.empty()) return false;
    FitModel(b.mesh, box);
    FindClosures(b.mesh);
    out = std::move(b.mesh);
    partColors = std::move(b.colors);
    return true;
}

bool ReadObjModel(std::string_view text, const Bounds& box, MeshData& out, std::string& error) {
    std::vector<Vector3> positions, normals;
    std::vector<Vector2> uvs;
    MeshData m;
    // One corner without a normal is enough to set this, and the normals of the whole mesh are
    // then recomputed.
    bool anyMissingNormal = false;
    size_t lineNo = 0, start = 0;
    auto fail = [&](const std::string& what) {
        error = "line " + std::to_string(lineNo) + ": " + what;
        return false;
    };
    // Returns how many numbers were read before the first that is missing or not finite, so
    // callers compare the result with what they need. Further numbers on the line are ignored.
    auto readFloats = [](const std::string& rest, float* out3, int want) {
        const char* p = rest.c_str();
        for (int i = 0; i < want; ++i) {
            char* end = nullptr;
            float v = std::strtof(p, &end);
            if (end == p || !std::isfinite(v)) return i;
            out3[i] = v;
            p = end;
        }
        return want;
    };
    while (start <= text.size()) {
        size_t nl = text.find('\n', start);
        std::string line(
            text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
        // At the last line `start` moves past text.size(), which ends the loop. A text ending in a
        // newline yields one more, empty line, which is skipped below.
        start = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
        ++lineNo;
        if (size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
        size_t sp = line.find_first_of(" \t");
        std::string key = line.substr(0, sp), rest = sp == std::string::npos ? "" : line.substr(sp + 1);
        if (key.empty() || key == "o" || key == "g" || key == "s" || key == "mtllib") continue;
        float f[3] = {0, 0, 0};
        if (key == "v") {
            if (readFloats(rest, f, 3) != 3) return fail("a position needs three numbers");
            positions.push_back({f[0], f[1], f[2]});
        } else if (key == "vn") {
            if (readFloats(rest, f, 3) != 3) return fail("a normal needs three numbers");
            normals.push_back(Vector3{f[0], f[1], f[2]}.Normalized());
        } else if (key == "vt") {
            if (readFloats(rest, f, 2) != 2) return fail("a texture coordinate needs two numbers");
            uvs.push_back({f[0], f[1]});
        } else if (key == "usemtl") {
            // A new material closes the running range and opens another at the current end of the
            // indices. The material's name is not kept, so using it again starts a separate part.
            if (!m.submeshes.empty())
                m.submeshes.back().count = static_cast<uint32_t>(m.indices.size()) - m.submeshes.back().first;
            m.submeshes.push_back({static_cast<uint32_t>(m.indices.size()), 0});
        } else if (key == "f") {
            std::vector<uint32_t> corners;
            size_t at = 0;
            while (at < rest.size()) {
                size_t end = rest.find_first_of(" \t", at);
                std::string corner = rest.substr(at, end == std::string::npos ? std::string::npos : end - at);
                at = end == std::string::npos ? rest.size() : end + 1;
                if (corner.empty()) continue;
                // v, v/vt, v//vn or v/vt/vn; negative indices count from the end.
                long idx[3] = {0, 0, 0};
                size_t part = 0, pos = 0;
                while (part < 3 && pos <= corner.size()) {
                    size_t slash = corner.find('/', pos);
                    std::string piece =
                        corner.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
                    if (!piece.empty()) {
                        char* endp = nullptr;
                        idx[part] = std::strtol(piece.c_str(), &endp, 10);
                        if (*endp != '\0' || idx[part] == 0) return fail("a bad index \"" + piece + "\"");
                    }
                    ++part;
                    if (slash == std::string::npos) break;
                    pos = slash + 1;
                }
                auto resolve = [](long i, size_t count, size_t& outIndex) {
                    // With 10 positions, 1 gives 0, -1 gives 9, and -11 gives -1, which is
                    // refused. An absent position index of 0 gives 10 and fails the upper bound,
                    // so a corner cannot do without a position.
                    long r = i > 0 ? i - 1 : static_cast<long>(count) + i;
                    if (r < 0 || static_cast<size_t>(r) >= count) return false;
                    outIndex = static_cast<size_t>(r);
                    return true;
                };
                size_t vi = 0, ti = 0, ni = 0;
                if (!resolve(idx[0], positions.size(), vi))
                    return fail("a face names a position that is not there");
                if (idx[1] != 0 && !resolve(idx[1], uvs.size(), ti))
                    return fail("a face names a texture coordinate that is not there");
                if (idx[2] != 0 && !resolve(idx[2], normals.size(), ni))
                    return fail("a face names a normal that is not there");
                // Corners become vertices of their own, since OBJ combines position, texture and
                // normal indices freely while the mesh has one index for all three. Recomputed
                // normals are therefore flat for each face.
                corners.push_back(static_cast<uint32_t>(m.positions.size()));
                m.positions.push_back(positions[vi]);
                m.uvs.push_back(idx[1] != 0 ? uvs[ti] : Vector2{});
                m.normals.push_back(idx[2] != 0 ? normals[ni] : Vector3{});
                anyMissingNormal |= idx[2] == 0;
            }
            // A face with more corners is split into a fan around its first corner, which suits
            // convex outlines: corners 0, 1, 2, 3 give the triangles 0, 2, 1 and 0, 3, 2.
            if (corners.size() < 3) return fail("a face needs three corners");
            // The file's faces wind counter-clockwise seen from outside; this system's the other way.
            for (size_t i = 1; i + 1 < corners.size(); ++i)
                m.indices.insert(m.indices.end(), {corners[0], corners[i + 1], corners[i]});
        } else {
            return fail("unknown statement \"" + key + "\"");
        }
    }
    if (m.indices.empty()) {
        error = "no faces";
        return false;
    }
    if (!m.submeshes.empty()) {
        // Closes the last range, which no later material did. If the first one began at index 6
        // with a count of 30, it becomes 0 with 36. Empty ranges are removed after this, because
        // an empty first range may just have gained faces.
        m.submeshes.back().count = static_cast<uint32_t>(m.indices.size()) - m.submeshes.back().first;
        // Faces before the first "usemtl" belong to the first part.
        m.submeshes.front().count += m.submeshes.front().first;
        m.submeshes.front().first = 0;
        std::erase_if(m.submeshes, [](const MeshData::Submesh& sm) { return sm.count == 0; });
    }
    // Recomputing comes before the fit, which then adapts the normals to its scale.
    if (anyMissingNormal) m.RecomputeNormals();
    // Without a box the file's own size and position stay, unlike in MakeModel, which would bring
    // the longest side to 1.
    if (!(box.extents.x <= 0 && box.extents.y <= 0 && box.extents.z <= 0)) FitModel(m, box);
    FindClosures(m);
    out = std::move(m);
    return true;
}

// ---------------------------------------------------------------- the character

namespace {

SkinnedModel BuildCharacter() {
    SkinnedModel model;
    MeshData& m = model.mesh;
    std::vector<uint8_t>& bone = model.bone;
    auto add = [&](const MeshData& part, uint8_t b) {
        m.Append(part);
        // Gives bone b to the vertices just appended. This relies on `bone` having matched the
        // vertex count before, so parts must go through `add`.
        bone.resize(m.positions.size(), b);
    };
    auto beginSubmesh = [&] { m.submeshes.push_back({static_cast<uint32_t>(m.indices.size()), 0}); };
    auto endSubmesh = [&] {
        m.submeshes.back().count = static_cast<uint32_t>(m.indices.size()) - m.submeshes.back().first;
    };

    const Vector3 rightShoulder{0.50f, 1.42f, 0}, leftShoulder{-0.50f, 1.42f, 0};
    // Indexed by bone number in the order body, right arm, left arm, the same order as the lifts
    // in PoseModel.
    model.bonePivots = {{0, 0, 0}, rightShoulder, leftShoulder};

    // Clothes: the body and the legs.
    beginSubmesh();
    MeshData body;
    AddEllipsoid(body, {0, 1.05f, 0}, {0.48f, 0.58f, 0.38f}, 28, 20);
    add(body, 0);
    for (float x : {-0.2f, 0.2f}) add(CapsuleBetween({x, 0.14f, 0}, {x, 0.55f, 0}, 0.14f, 12, 4), 0);
    endSubmesh();
    // The body was added first, so its own vertex count is also where it ends in the whole mesh.
    // The legs fill the range from there to headFirst.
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
    // Both shapes hold an offset for every vertex, zero unless set below. The ranges rely on the
    // order in which the parts were added: body, legs, head, right arm, left arm, face.
    model.shapes.assign(2, std::vector<Vector3>(n));
    // Shape 0: the mouth opens (taller).
    for (size_t i = mouthFirst; i < mouthEnd; ++i)
        model.shapes[0][i] = {0, (m.positions[i].y - mouthCentre.y) * 2.5f, 0};
    // Shape 1: fat. The belly swells most, the head a little and sinks with the neck, the arms move
    // out and thicken, and the face follows the head.
    for (size_t i = 0; i < bodyEnd; ++i) {
        Vector3 p = m.positions[i];
        float h = (p.y - 1.05f) / 0.58f;
        // h runs from -1 at the bottom of the body to 1 at its top, and the max catches rounding
        // beyond that. The factor is 1.15 at the middle and 0.25 at the ends, so a side point at x
        // = 0.48 moves out by 0.552.
        float swell = 0.9f * std::max(0.0f, 1.0f - h * h) + 0.25f;
        Vector3 out{p.x * swell, (p.y - 1.05f) * 0.12f, p.z * swell * 1.3f};
        if (p.z > 0) out.z *= 1.4f;  // the belly pushes forward
        model.shapes[1][i] = out;
    }
    for (size_t i = bodyEnd; i < headFirst; ++i)
        model.shapes[1][i] = {m.positions[i].x * 0.6f, 0, m.positions[i].z * 0.6f};
    // Expects a point relative to the head's centre, so that the head widens about its own middle
    // while moving up and forward as a whole.
    auto headShift = [](Vector3 p) { return Vector3{p.x * 0.25f, 0.06f, p.z * 0.2f + 0.12f}; };
    for (size_t i = headFirst; i < headEnd; ++i)
        model.shapes[1][i] = headShift(m.positions[i] - Vector3{0, 1.88f, 0});
    for (int side : {1, 2}) {
        float sx = side == 1 ? 1.0f : -1.0f;
        for (size_t i = armFirst[side]; i < armEnd[side]; ++i) {
            Vector3 p = m.positions[i];
            // The arm's centre line at this height: x is 0.50 at the shoulder's 1.42 and 0.62 at
            // the wrist's 0.80. Measuring from it makes the arm thicker by 0.7 of its radius,
            // apart from the sideways shift.
            Vector3 axisPoint{sx * (0.50f + (1.42f - p.y) / 0.62f * 0.12f), p.y, 0};
            Vector3 radial = p - axisPoint;
            model.shapes[1][i] = Vector3{sx * 0.32f, 0, 0} + radial * 0.7f;
        }
    }
    // Eyes and mouth sit on the head's front, which moves forward and out.
    for (size_t i = armEnd[2]; i < n; ++i)
        model.shapes[1][i] = Vector3{m.positions[i].x * 0.25f, 0.06f, 0.19f};

    // One colour for each submesh in the order they were begun: clothes, skin, face details.
    model.defaultColors = {Color{0.25f, 0.55f, 0.95f, 1}, Color{1.0f, 0.80f, 0.66f, 1},
                           Color{0.12f, 0.05f, 0.05f, 1}};
    FindClosures(m);
    return model;
}

}  // namespace

const SkinnedModel& CharacterModel() {
    // Built on the first call and shared afterwards, so callers get a reference to constant data
    // and pose into a vector of their own.
    static const SkinnedModel model = BuildCharacter();
    return model;
}

const SkinnedModel* SkinnedModelFor(std::string_view recipe) {
    return recipe == "Character" ? &CharacterModel() : nullptr;
}

int BoneIndex(std::string_view name) {
    if (name == "Body") return 0;
    if (name == "RightArm") return SkinnedModel::RightArm;
    if (name == "LeftArm") return SkinnedModel::LeftArm;
    // Callers must check for -1 before using the result as an index.
    return -1;
}

void PoseModel(const SkinnedModel& model, const CharacterPose& pose, std::vector<Vector3>& out) {
    const std::vector<Vector3>& base = model.mesh.positions;
    // Starts from the rest pose on every call, so poses do not add up. Shapes are applied before
    // the arms turn, which makes an arm's fat offsets swing along with it. Weights are
    // percentages: 50 adds half of a shape's offset. Shapes without a weight are left out.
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
    // The minus sign turns a hanging arm forward: a lift of 90 takes the direction (0, -1, 0) from
    // the shoulder to (0, 0, 1).
    for (int b = 1; b < 3; ++b) turns[b] = Quaternion::AngleAxis(-lifts[b], Vector3::Right());
    for (size_t i = 0; i < out.size(); ++i) {
        uint8_t b = model.bone[i];
        if (b == 0 || lifts[b] == 0) continue;
        Vector3 pivot = model.bonePivots[b];
        out[i] = pivot + turns[b] * (out[i] - pivot);
    }
}

float ArmLift(float t, float length, float peak) {
    // Outside the movement the lift is 0, and a length of 0 does not reach the division below.
    // Inside it follows half a sine wave: with length 2 and peak 90 it is about 63.6 at t = 0.5,
    // 90 at t = 1, and back towards 0 at the end.
    if (length <= 0 || t <= 0 || t >= length) return 0;
    float s = std::sin(kPi * t / length);
    return peak * s;
}

}  // namespace platform
