#pragma once
// The meshes the renderer draws, made here in code from the recipe a mesh asset names: the
// primitives, models of the foods and the room (fitted into the filter's box), and the character, a
// skinned mesh with bones and blend shapes. Nothing is loaded from files, so every scene draws
// without model files.
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/Bounds.h"
#include "engine/Math.h"

namespace platform {

// How the triangles of an index range enclose space. Open: some edge is not shared by exactly two
// triangles running along it in opposite directions (or the range is empty), so a back face may
// show. Otherwise closed surfaces, Outward when the side the right-hand rule gives, (b - a) x (c - a),
// faces out of them, Inward when it faces in. Vertices at the same place (a face's seam, a cube's
// edges) count as one; triangles of no area are left out.
enum class Closure { Open, Outward, Inward };

struct MeshData {
    std::vector<engine::Vector3> positions;
    std::vector<engine::Vector3> normals;
    std::vector<engine::Vector2> uvs;
    std::vector<uint32_t> indices;
    // Index ranges drawn with material slot i; one range over everything when empty.
    struct Submesh {
        uint32_t first = 0, count = 0;
    };
    std::vector<Submesh> submeshes;
    // How each range of `submeshes` (or the one range when there are none) encloses space, as
    // ClosureOf finds it, when the mesh's maker has worked it out; empty when not. Whoever changes
    // the triangles or moves vertices afterwards clears it (Append does).
    std::vector<Closure> closures;

    size_t VertexCount() const { return positions.size(); }
    // The box around every position.
    engine::Bounds ComputeBounds() const;
    // Smooth normals from the triangles (area-weighted), for meshes whose positions were changed.
    void RecomputeNormals();
    // Appends another mesh (its indices shifted); returns the index of its first vertex.
    uint32_t Append(const MeshData& other);
};

// How the triangles of an index range enclose space (see Closure).
Closure ClosureOf(const MeshData& mesh, uint32_t first, uint32_t count);
// Works out the mesh's `closures`.
void FindClosures(MeshData& mesh);

// The unit primitives, with the sizes MeshFilter::PrimitiveBounds gives: cube, sphere and quad 1,
// cylinder and capsule 1 x 2 x 1, plane 10 x 10 in x and z. Flat faces are subdivided so that the
// world's bending (a per-vertex effect) curves long boxes and planes too. The quad faces -z.
MeshData MakeCube(int divisions = 6);
MeshData MakeSphere(int slices = 24, int stacks = 16);
MeshData MakeCylinder(int slices = 24);
MeshData MakeCapsule(int slices = 24, int stacks = 8);
MeshData MakePlane(int divisions = 20);
MeshData MakeQuad();
MeshData MakeTorus(float majorRadius, float minorRadius, int major = 32, int minor = 12);

// A primitive by its recipe ("Cube", "Sphere", "Cylinder", "Capsule", "Plane", "Quad"); false for
// other keys.
bool MakePrimitive(std::string_view recipe, MeshData& out);

// A model by its recipe key, stretched to fill `box`; without a box (empty) it keeps its own
// proportions with its longest side 1, centred at the origin. Its parts are its
// submeshes: material slot i colours part i, and parts without a slot keep `partColors[i]`. False
// for a key that is no model recipe.
bool MakeModel(std::string_view recipe, const engine::Bounds& box, MeshData& out,
               std::vector<engine::Color>& partColors);
// A Wavefront OBJ model's text: positions, normals and texture coordinates, polygons as fans of
// triangles, one part per "usemtl" run; normals are computed where the file gives none. False with
// a one-line reason ("line 12: ...") for text it cannot use. Fitted like a recipe model when `box`
// is not empty; otherwise kept as the file has it.
bool ReadObjModel(std::string_view text, const engine::Bounds& box, MeshData& out, std::string& error);

// Every model recipe key, in a fixed order.
const std::vector<std::string_view>& ModelRecipes();

// The eating character: a body, head, arms with hands and legs, about 2.2 units tall with its feet at
// y = 0, facing +z (towards a camera that looks at it along -z). Bones: 0 the body, 1 the right arm, 2 the
// left arm (rigid skinning, one bone per vertex). Blend shapes (weights 0..100): 0 opens the mouth, 1 fattens
// the character. Submeshes: 0 clothes, 1 skin, 2 face details.
struct SkinnedModel {
    MeshData mesh;
    std::vector<uint8_t> bone;                         // per vertex
    std::vector<engine::Vector3> bonePivots;           // per bone, in model space
    std::vector<std::vector<engine::Vector3>> shapes;  // per blend shape: a delta per vertex
    std::vector<engine::Color> defaultColors;          // per submesh, when the renderer has no material

    static constexpr int RightArm = 1;
    static constexpr int LeftArm = 2;
    static constexpr int MouthShape = 0;
    static constexpr int FatShape = 1;
};

const SkinnedModel& CharacterModel();
// The skinned model of a recipe key ("Character"); null for other keys.
const SkinnedModel* SkinnedModelFor(std::string_view recipe);
// A bone of the skinned models by name ("Body", "RightArm", "LeftArm"); -1 for other names.
int BoneIndex(std::string_view name);

// The pose of one frame: blend shape weights (0..100, missing ones 0) and the lift of each arm in
// degrees (0 hanging, about 150 at the mouth).
struct CharacterPose {
    std::vector<float> weights;
    float rightArm = 0, leftArm = 0;
};

// Positions of the model under the pose, in model space (blend shapes, then bones).
void PoseModel(const SkinnedModel& model, const CharacterPose& pose, std::vector<engine::Vector3>& out);

// The arm lift of a hand animation `t` of `length` seconds in: up to `peak` degrees (the mouth) and
// back down.
float ArmLift(float t, float length, float peak = 150);

}  // namespace platform
