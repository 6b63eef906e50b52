// Matrices and meshes the renderer is built on: the matrices agree with the engine's transforms, the
// primitives have the sizes MeshFilter reports, and the character's blend shapes and arms do what the
// game relies on (shape 1 fattens, the arm swing reaches forward to the mouth).
#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "engine/Render.h"
#include "engine/World.h"
#include "platform/Mat4.h"
#include "platform/Meshes.h"
#include "platform/UiTree.h"

namespace {

using engine::Bounds;
using engine::Quaternion;
using engine::Vector3;

// Compares each axis on its own, so a failure names the axis that is off. The tolerance is
// absolute, so callers with larger coordinates or longer chains of float operations pass a wider
// one. A failure is reported at a line in here, which is why loops that call this add a
// SCOPED_TRACE.
void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// Checks WorldMatrix against the engine's own TransformPoint for the same child, so neither side
// needs numbers worked out by hand. The parent turns, moves and scales by 2 on every axis. That
// scale is uniform, so the turned child below it picks up no shear.
TEST(Mat4Test, WorldMatrixAgreesWithTransformsDownAHierarchy) {
    engine::World world;
    world.MakeCurrent();
    auto& parent = world.CreateObject("Parent");
    parent.transform().SetLocalPosition({1, 2, 3});
    parent.transform().SetLocalRotation(Quaternion::Euler(10, 40, -25));
    parent.transform().SetLocalScale({2, 2, 2});
    auto& child = world.CreateObject("Child", &parent.transform());
    child.transform().SetLocalPosition({-0.5f, 1, 4});
    child.transform().SetLocalRotation(Quaternion::Euler(-70, 5, 90));
    platform::Mat4 m = platform::WorldMatrix(child.transform());
    // The origin shows the translation alone, the unit x point adds one turned and scaled axis,
    // and the last point mixes all three. Results are several units long after two levels, hence
    // the wider tolerance.
    for (Vector3 p : {Vector3{0, 0, 0}, Vector3{1, 0, 0}, Vector3{0.3f, -2, 5}})
        ExpectNear(m.TransformPoint(p), child.transform().TransformPoint(p), 1e-3f);
}

TEST(Mat4Test, PerspectiveLooksAlongPlusZAndMapsTheClipPlanesToTheDepthRange) {
    // The last two arguments are the near and far planes, which must land on depth -1 and 1.
    // TransformPoint has to divide by w for that. At z = 0.3 the usual matrix gives 0.3 * 100.3 /
    // 99.7 - 60 / 99.7 = -0.3, and with w = 0.3 the depth is -1.
    platform::Mat4 p = platform::Mat4::Perspective(60, 0.5625f, 0.3f, 100);
    ExpectNear(p.TransformPoint({0, 0, 0.3f}), {0, 0, -1});
    ExpectNear(p.TransformPoint({0, 0, 100}), {0, 0, 1}, 1e-3f);
    // A point up and to the right ends up and to the right on the screen.
    Vector3 q = p.TransformPoint({1, 1, 10});
    EXPECT_GT(q.x, 0);
    EXPECT_GT(q.y, 0);
}

TEST(Mat4Test, ViewPutsTheCameraAtTheOriginLookingDownItsForward) {
    // The eye must map to the origin and a point 3 units along the camera's forward to z = +3, so
    // view space looks along +z, matching what Perspective expects. The inverse must lead from the
    // origin back to the eye.
    Vector3 eye{0, 2.2f, 4.5f};
    Quaternion turn = Quaternion::Euler(12, 180, 0);
    platform::Mat4 v = platform::Mat4::View(eye, turn);
    ExpectNear(v.TransformPoint(eye), {0, 0, 0});
    ExpectNear(v.TransformPoint(eye + turn * Vector3{0, 0, 3}), {0, 0, 3});
    platform::Mat4 back = v.Inverse();
    ExpectNear(back.TransformPoint({0, 0, 0}), eye);
}

// The renderer tells a mirrored object (its faces turned inside out) by the sign alone.
TEST(Mat4Test, DeterminantIsTheVolumeScaleWithItsSignForAMirror) {
    using platform::Mat4;
    // A pure rotation has determinant 1 and a translation does not enter it, so the expected value
    // is the product of the three scales: 2 * 3 * 4 = 24, and -1 * 2 * 1 = -2 for the mirror.
    const engine::Quaternion turn = engine::Quaternion::Euler(30, 50, 70);
    const struct {
        const char* name;
        Mat4 m;
        float det;
    } cases[] = {
        {"identity", Mat4::Identity(), 1},
        {"moved and turned", Mat4::TRS({3, -2, 5}, turn, {1, 1, 1}), 1},
        {"scaled", Mat4::Scale({2, 3, 4}), 24},
        {"mirrored in x", Mat4::TRS({1, 1, 1}, turn, {-1, 2, 1}), -2},
        {"flat", Mat4::Scale({1, 0, 1}), 0},
    };
    // The tolerance of 1e-4 cannot tell a tiny negative value from zero. The thin slab, at -1 *
    // 1e-6 * 1, is therefore checked by its sign after the loop.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.m.Determinant(), c.det, 1e-4f);
    }
    // A thin mirrored slab keeps its sign.
    EXPECT_LT(Mat4::Scale({-1, 1e-6f, 1}).Determinant(), 0.0f);
}

TEST(MeshesTest, PrimitivesHaveTheSizesTheirFilterReports) {
    // The same name is a key for both MakePrimitive, which builds the triangles, and
    // MeshFilter::PrimitiveBounds, which only reports a box. A primitive whose shape changes in
    // one must change in the other, or whatever relies on the reported box is off.
    for (const char* name : {"Cube", "Sphere", "Cylinder", "Capsule", "Plane", "Quad"}) {
        SCOPED_TRACE(name);
        platform::MeshData mesh;
        ASSERT_TRUE(platform::MakePrimitive(name, mesh));
        Bounds want;
        ASSERT_TRUE(engine::MeshFilter::PrimitiveBounds(name, want));
        Bounds got = mesh.ComputeBounds();
        ExpectNear(got.center, want.center, 1e-3f);
        ExpectNear(got.size(), want.size(), 1e-3f);
        EXPECT_EQ(mesh.normals.size(), mesh.positions.size());
        EXPECT_EQ(mesh.indices.size() % 3, 0u);
        // Every index must name an existing vertex. ASSERT ends the test at the first bad one
        // instead of reporting each index of a broken mesh.
        for (uint32_t i : mesh.indices) ASSERT_LT(i, mesh.positions.size());
    }
    // An unknown name is refused, with no default shape put in its place.
    platform::MeshData none;
    EXPECT_FALSE(platform::MakePrimitive("Teapot", none));
}

// These are lower bounds, so finer division passes. For the cube, 6 * 16 asks for the equivalent
// of a 4 x 4 grid of vertices on each face; a cube with only the corners of its faces would have
// 24 and fail.
TEST(MeshesTest, LongBoxesAndPlanesAreDividedSoTheWorldCanBend) {
    // Bending moves vertices; a face with only its corners would stay straight.
    EXPECT_GE(platform::MakeCube().VertexCount(), 6u * 16u);
    EXPECT_GE(platform::MakePlane().VertexCount(), 100u);
}

TEST(MeshesTest, ModelsFillTheBoxTheSceneGivesThemOrKeepTheirProportions) {
    // The box lies off the origin and its three sides all differ, so a forgotten centre or two
    // swapped axes show up.
    Bounds box({0.5f, 1, -2}, {0.4f, 0.2f, 0.6f});
    for (std::string_view recipe : platform::ModelRecipes()) {
        SCOPED_TRACE(std::string(recipe));
        platform::MeshData mesh;
        std::vector<engine::Color> parts;
        ASSERT_TRUE(platform::MakeModel(recipe, box, mesh, parts));
        Bounds got = mesh.ComputeBounds();
        ExpectNear(got.center, box.center, 1e-3f);
        ExpectNear(got.size(), box.size(), 1e-3f);
        // One colour per part, and the parts cover every triangle.
        ASSERT_EQ(parts.size(), mesh.submeshes.size());
        // Submesh counts are in indices, three to a triangle, so their sum is compared with
        // indices.size() and not with a number of triangles.
        uint32_t covered = 0;
        for (const auto& sm : mesh.submeshes) covered += sm.count;
        EXPECT_EQ(covered, mesh.indices.size());
        // No box: its own shape, the longest side 1.
        platform::MeshData own;
        // An empty Bounds stands for no box, not for a box of size zero.
        ASSERT_TRUE(platform::MakeModel(recipe, Bounds{}, own, parts));
        Vector3 size = own.ComputeBounds().size();
        EXPECT_NEAR(std::max({size.x, size.y, size.z}), 1.0f, 1e-3f);
        ExpectNear(own.ComputeBounds().center, {}, 1e-3f);
    }
    platform::MeshData none;
    std::vector<engine::Color> parts;
    EXPECT_FALSE(platform::MakeModel("Mystery", Bounds{}, none, parts)) << "a key is a recipe or nothing";
    EXPECT_FALSE(platform::MakeModel("table", Bounds{}, none, parts)) << "keys are exact, not guessed";
}

TEST(MeshesTest, EveryFoodModelHasItsOwnShape) {
    // Compared by the proportions of their boxes and their part colours: no two foods alike.
    std::vector<std::pair<std::string, std::vector<float>>> seen;
    for (std::string_view recipe : platform::ModelRecipes()) {
        if (recipe == "Table") continue;
        platform::MeshData mesh;
        std::vector<engine::Color> parts;
        ASSERT_TRUE(platform::MakeModel(recipe, Bounds{}, mesh, parts));
        Vector3 size = mesh.ComputeBounds().size();
        // The key is three sides, the number of parts and then three colour channels per part, so
        // a model of two parts gives 3 + 1 + 6 = 10 numbers.
        std::vector<float> key{size.x, size.y, size.z, static_cast<float>(parts.size())};
        for (const engine::Color& c : parts) key.insert(key.end(), {c.r, c.g, c.b});
        // Keys of different length mean a different number of parts and count as different at
        // once. Otherwise two foods are alike only if every number is within 0.02, and the loop
        // stops at the first that is not. One clearly different side or colour channel is enough
        // to pass.
        for (const auto& [other, otherKey] : seen) {
            bool same = otherKey.size() == key.size();
            for (size_t i = 0; same && i < key.size(); ++i) same = std::fabs(otherKey[i] - key[i]) < 0.02f;
            EXPECT_FALSE(same) << recipe << " looks like " << other;
        }
        // Added only after the comparison, so a food never meets its own key and each pair is
        // compared once.
        seen.emplace_back(std::string(recipe), key);
    }
    // Pins the number of recipes besides the table. A new food needs this number raised, and a
    // recipe list that came back empty would fail here instead of passing with nothing compared.
    EXPECT_EQ(seen.size(), 10u);
}

TEST(MeshesTest, RecomputedNormalsPointOutOfClosedMeshes) {
    platform::MeshData sphere = platform::MakeSphere();
    sphere.RecomputeNormals();
    // The sphere is centred on the origin, so a vertex's position is also its outward direction
    // and a positive dot product means the normal points out. Vertices near the centre and normals
    // much shorter than 1 give no usable direction and are skipped.
    for (size_t i = 0; i < sphere.positions.size(); ++i) {
        if (sphere.positions[i].Magnitude() > 0.1f && sphere.normals[i].Magnitude() > 0.5f) {
            ASSERT_GT(Vector3::Dot(sphere.normals[i], sphere.positions[i]), 0) << "vertex " << i;
        }
    }
}

// Checks the whole index list as one range, whatever submeshes the mesh has. ClosureOf takes the
// first index and a count of indices.
platform::Closure ClosureOfAll(const platform::MeshData& m) {
    return platform::ClosureOf(m, 0, static_cast<uint32_t>(m.indices.size()));
}

TEST(MeshesTest, ClosedPrimitivesAreToldFromOpenOrBrokenOnes) {
    using platform::Closure;
    // Swapping two corners of every triangle, (a, b, c) to (a, c, b), turns all faces over while
    // neighbours still agree, so the mesh stays closed and only its direction changes. These
    // helpers take the mesh by value and leave the caller's untouched.
    auto reversed = [](platform::MeshData m) {
        for (size_t i = 0; i + 2 < m.indices.size(); i += 3) std::swap(m.indices[i + 1], m.indices[i + 2]);
        return m;
    };
    // Three indices are one triangle; without it, its three edges have a triangle on one side
    // only.
    auto withoutLast = [](platform::MeshData m) {
        m.indices.resize(m.indices.size() - 3);
        return m;
    };
    // The turned triangle runs along its edges in the same direction as its neighbours, where a
    // closed surface needs the two directions to be opposite.
    auto oneFlipped = [](platform::MeshData m) {
        std::swap(m.indices[1], m.indices[2]);
        return m;
    };
    // Its edges then run twice one way and once the other.
    auto oneDoubled = [](platform::MeshData m) {
        // The braces copy the three indices before the insert begins, so the vector may reallocate
        // while it grows.
        m.indices.insert(m.indices.end(), {m.indices[0], m.indices[1], m.indices[2]});
        return m;
    };
    // Two separate boxes still close; a box and a plane do not.
    platform::MeshData twoBoxes = platform::MakeCube(), boxAndPlane = platform::MakeCube();
    platform::MeshData moved = platform::MakeCube();
    for (Vector3& p : moved.positions) p.x += 3;
    twoBoxes.Append(moved);
    boxAndPlane.Append(platform::MakePlane());
    // Open is the answer for whatever cannot be shown to be closed, an empty mesh included. Inward
    // and Outward both mean closed and differ in the winding; the makers' closed primitives are
    // all Inward, and a maker that flipped its winding would fail here.
    const struct {
        const char* name;
        platform::MeshData mesh;
        Closure want;
    } cases[] = {
        {"cube", platform::MakeCube(), Closure::Inward},
        {"undivided cube", platform::MakeCube(1), Closure::Inward},
        {"sphere (seam and poles)", platform::MakeSphere(), Closure::Inward},
        {"cylinder", platform::MakeCylinder(), Closure::Inward},
        {"capsule", platform::MakeCapsule(), Closure::Inward},
        {"reversed cube", reversed(platform::MakeCube()), Closure::Outward},
        {"two boxes", twoBoxes, Closure::Inward},
        {"plane", platform::MakePlane(), Closure::Open},
        {"quad", platform::MakeQuad(), Closure::Open},
        {"box and plane", boxAndPlane, Closure::Open},
        {"cube with a hole", withoutLast(platform::MakeCube()), Closure::Open},
        {"cube with one triangle turned", oneFlipped(platform::MakeCube()), Closure::Open},
        {"cube with one triangle twice", oneDoubled(platform::MakeCube()), Closure::Open},
        {"no triangles", platform::MeshData{}, Closure::Open},
    };
    for (const auto& c : cases) EXPECT_EQ(ClosureOfAll(c.mesh), c.want) << c.name;

    // A range: each half of the two boxes is closed on its own, a range cutting a box is not.
    const auto half = static_cast<uint32_t>(twoBoxes.indices.size() / 2);
    // The second number is a count, not an end: this range starts at the second box and covers its
    // half of the indices.
    EXPECT_EQ(platform::ClosureOf(twoBoxes, half, half), Closure::Inward);
    // Shifted by one triangle, the range misses the first triangle of one box and takes in a
    // single one from the other.
    EXPECT_EQ(platform::ClosureOf(twoBoxes, 3, half), Closure::Open);
    EXPECT_EQ(platform::ClosureOf(twoBoxes, 0, half + 1), Closure::Open) << "not whole triangles";
    // half + half + 3 runs three indices beyond the list, which must give Open and not a read past
    // its end.
    EXPECT_EQ(platform::ClosureOf(twoBoxes, half, half + 3), Closure::Open) << "past the end";
}

TEST(MeshesTest, TheSceneModelsAndTheCharacterAreClosedPartByPart) {
    // What the renderer skips the far side of: every part of the foods, the table and the body. The
    // sandwich's slices are the exception: their caps meet the divided sides at T-junctions, which
    // the check cannot prove closed, so they are drawn whole.
    for (std::string_view recipe : platform::ModelRecipes()) {
        platform::MeshData mesh;
        std::vector<engine::Color> parts;
        ASSERT_TRUE(platform::MakeModel(recipe, Bounds{}, mesh, parts));
        // Both sides of the comparison are booleans, so it holds in both directions: a part that
        // opens fails, and so does a sandwich slice (parts 0 to 2) that becomes closed. Improving
        // the slices means changing this condition too.
        for (size_t i = 0; i < mesh.submeshes.size(); ++i)
            EXPECT_EQ(platform::ClosureOf(mesh, mesh.submeshes[i].first, mesh.submeshes[i].count) ==
                          platform::Closure::Open,
                      recipe == "Sandwich" && i < 3)
                << recipe << " part " << i;
    }
    const platform::MeshData& body = platform::CharacterModel().mesh;
    // Either winding is accepted for the body; only Open fails.
    for (size_t i = 0; i < body.submeshes.size(); ++i)
        EXPECT_NE(platform::ClosureOf(body, body.submeshes[i].first, body.submeshes[i].count),
                  platform::Closure::Open)
            << "character part " << i;
}

TEST(MeshesTest, MakersHandOverTheClosuresTheirRangesHave) {
    // The renderer trusts a mesh's own closures: they must be what the check finds on the final
    // triangles, fitted box included (a flat box leaves no volume to enclose).
    auto expectFound = [](const platform::MeshData& m, const std::string& what) {
        // A mesh without submeshes is drawn as one range, so it must carry exactly one closure,
        // for its whole index list.
        std::vector<platform::MeshData::Submesh> ranges = m.submeshes;
        if (ranges.empty()) ranges.push_back({0, static_cast<uint32_t>(m.indices.size())});
        // The sizes must match before closures is indexed below. ASSERT returns from this lambda
        // only, so the test goes on with the next mesh.
        ASSERT_EQ(m.closures.size(), ranges.size()) << what;
        for (size_t i = 0; i < ranges.size(); ++i)
            EXPECT_EQ(m.closures[i], platform::ClosureOf(m, ranges[i].first, ranges[i].count))
                << what << " part " << i;
    };
    for (std::string_view name : {"Cube", "Sphere", "Cylinder", "Capsule", "Plane", "Quad"}) {
        platform::MeshData mesh;
        ASSERT_TRUE(platform::MakePrimitive(name, mesh));
        expectFound(mesh, std::string(name));
    }
    // Each recipe is built without a box, in an ordinary one and in one of zero height. The last
    // squashes a closed part flat, so a closure worked out before the fitting would be wrong
    // afterwards.
    for (std::string_view recipe : platform::ModelRecipes())
        for (const Bounds& box : {Bounds{}, Bounds({0, 1, 0}, {2, 0.5f, 1}), Bounds({0, 0, 0}, {1, 0, 1})}) {
            platform::MeshData mesh;
            std::vector<engine::Color> parts;
            ASSERT_TRUE(platform::MakeModel(recipe, box, mesh, parts));
            expectFound(mesh, std::string(recipe) + " in a box " + std::to_string(box.extents.y) + " high");
        }
    expectFound(platform::CharacterModel().mesh, "character");
    // The text below is a tetrahedron with OBJ indices counted from 1. Each of its six edges is
    // used by two faces in opposite directions: the first face runs 2 to 1, the second 1 to 2.
    platform::MeshData obj;
    std::string error;
    ASSERT_TRUE(platform::ReadObjModel(
        "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\n", Bounds{}, obj, error))
        << error;
    expectFound(obj, "tetrahedron file");
    // Without this, the comparison above would also pass if both sides said Open.
    EXPECT_NE(obj.closures[0], platform::Closure::Open);

    // Appending changes the ranges' triangles: what was found no longer holds.
    platform::MeshData grown;
    // MakePrimitive fills the closures, as checked above, so finding them empty at the end shows
    // that Append cleared them.
    ASSERT_TRUE(platform::MakePrimitive("Cube", grown));
    grown.Append(platform::MakePlane());
    EXPECT_TRUE(grown.closures.empty());
}

// Extent along x. The start values lie far outside any model, so the first point replaces both; an
// empty list would give -2e9.
float WidthOf(const std::vector<Vector3>& points) {
    float lo = 1e9f, hi = -1e9f;
    for (Vector3 p : points) lo = std::min(lo, p.x), hi = std::max(hi, p.x);
    return hi - lo;
}

TEST(CharacterTest, BlendShapeOneFattensTheBodyAndShapeZeroOnlyOpensTheMouth) {
    const platform::SkinnedModel& model = platform::CharacterModel();
    ASSERT_GE(model.shapes.size(), 2u);
    std::vector<Vector3> slim, fat, mouth;
    // The first member of the pose holds one weight per blend shape, in the order of model.shapes,
    // from 0 to 100; the second is the arm's lift.
    platform::PoseModel(model, {{0, 0}, 0, 0}, slim);
    platform::PoseModel(model, {{0, 100}, 0, 0}, fat);
    platform::PoseModel(model, {{100, 0}, 0, 0}, mouth);
    // PoseModel gives one position per mesh vertex in the mesh's order. The comparisons by index
    // below depend on that.
    ASSERT_EQ(slim.size(), model.mesh.positions.size());

    // The body (the clothes, submesh 0) is far wider and deeper when fat.
    const auto& clothes = model.mesh.submeshes.at(0);
    float slimDepth = 0, fatDepth = 0;
    // A submesh is a range of the index list, so vertices are reached through indices. Shared
    // vertices come up several times, which does not matter to a maximum.
    for (uint32_t k = clothes.first; k < clothes.first + clothes.count; ++k) {
        uint32_t i = model.mesh.indices[k];
        slimDepth = std::max(slimDepth, slim[i].z);
        fatDepth = std::max(fatDepth, fat[i].z);
    }
    EXPECT_GT(WidthOf(fat), WidthOf(slim) * 1.3f);
    EXPECT_GT(fatDepth, slimDepth * 1.3f);
    // Half a shape is half the change: weights are linear.
    std::vector<Vector3> half;
    platform::PoseModel(model, {{0, 50}, 0, 0}, half);
    // Each sampled vertex must lie midway between its slim and fat positions. Every 97th is enough
    // to cover the whole model thinly.
    for (size_t i = 0; i < slim.size(); i += 97) ExpectNear(half[i], (slim[i] + fat[i]) * 0.5f, 1e-4f);

    size_t moved = 0;
    for (size_t i = 0; i < slim.size(); ++i)
        if ((mouth[i] - slim[i]).Magnitude() > 1e-5f) {
            ++moved;
            EXPECT_GT(mouth[i].y, 1.6f);  // only around the mouth
            EXPECT_GT(mouth[i].z, 0.2f);
        }
    // A mouth shape that moved nothing would pass the loop above, so some vertices must have
    // moved.
    EXPECT_GT(moved, 10u);
}

TEST(CharacterTest, AnArmSwingReachesForwardAndUpAndLeavesTheOtherArm) {
    const platform::SkinnedModel& model = platform::CharacterModel();
    std::vector<Vector3> rest, lifted;
    platform::PoseModel(model, {}, rest);
    // 0.75 is half of 1.5, the moment when the lift is at its peak.
    platform::PoseModel(model, {{}, platform::ArmLift(0.75f, 1.5f), 0}, lifted);
    float restTop = -1e9f, liftTop = -1e9f, restFront = -1e9f, liftFront = -1e9f;
    for (size_t i = 0; i < rest.size(); ++i) {
        // The bone list runs parallel to the vertices. Those of the left arm and of bone 0, the
        // body, must keep their rest position; only the right arm's go into the maxima below.
        if (model.bone[i] == platform::SkinnedModel::LeftArm) {
            ASSERT_EQ(rest[i], lifted[i]);
        }
        if (model.bone[i] == 0) {
            ASSERT_EQ(rest[i], lifted[i]);
        }
        if (model.bone[i] != platform::SkinnedModel::RightArm) continue;
        restTop = std::max(restTop, rest[i].y), liftTop = std::max(liftTop, lifted[i].y);
        restFront = std::max(restFront, rest[i].z), liftFront = std::max(liftFront, lifted[i].z);
    }
    EXPECT_GT(liftTop, restTop + 0.2f);
    EXPECT_GT(liftFront, restFront + 0.2f);
}

// The arguments are the elapsed time and the clip's length. The lift is 0 at both ends and past
// the end, and a clip of length 0 gives 0 instead of a division by it. At 0.75 of 1.5 it reaches
// the default peak of 150, and 0.3 lies below 0.6 as both are on the way up.
TEST(CharacterTest, ArmLiftRisesToTheMouthAndComesBackDown) {
    EXPECT_EQ(platform::ArmLift(0, 1.5f), 0);
    EXPECT_EQ(platform::ArmLift(1.5f, 1.5f), 0);
    EXPECT_EQ(platform::ArmLift(2, 1.5f), 0);
    EXPECT_EQ(platform::ArmLift(0.5f, 0), 0);
    EXPECT_NEAR(platform::ArmLift(0.75f, 1.5f), 150, 1e-3f);
    EXPECT_LT(platform::ArmLift(0.3f, 1.5f), platform::ArmLift(0.6f, 1.5f));
}

}  // namespace

namespace {

TEST(MeshesTest, TheSkinnedModelAndItsBonesComeFromExplicitKeys) {
    // Compares addresses: the key leads to the one shared model, not to a copy.
    EXPECT_EQ(platform::SkinnedModelFor("Character"), &platform::CharacterModel());
    for (const char* other : {"Eater", "character", "Cube", ""})
        EXPECT_EQ(platform::SkinnedModelFor(other), nullptr) << other;
    // Body is bone 0, a valid index, so callers must test for -1 and not for zero.
    EXPECT_EQ(platform::BoneIndex("RightArm"), platform::SkinnedModel::RightArm);
    EXPECT_EQ(platform::BoneIndex("LeftArm"), platform::SkinnedModel::LeftArm);
    EXPECT_EQ(platform::BoneIndex("Body"), 0);
    EXPECT_EQ(platform::BoneIndex("RightHand"), -1) << "a trigger's name is no bone";
    // The clip's lift is its peak, reached half-way.
    EXPECT_NEAR(platform::ArmLift(1.2f, 2.4f, 135), 135, 1e-3f);
    EXPECT_EQ(platform::ArmLift(2.4f, 2.4f, 135), 0);
}

}  // namespace

namespace {

TEST(MeshesTest, ObjModelsReadTheirFacesPartsAndNormals) {
    // A unit cube: eight corners, six quads in two parts, the second part by negative indices.
    const char* cube = R"(# a cube
o Cube
v -0.5 -0.5 -0.5
v 0.5 -0.5 -0.5
v 0.5 0.5 -0.5
v -0.5 0.5 -0.5
v -0.5 -0.5 0.5
v 0.5 -0.5 0.5
v 0.5 0.5 0.5
v -0.5 0.5 0.5
vt 0 0
usemtl Wood
f 1 4 3 2
f 5 6 7 8
f 1 5 8 4
usemtl Paint
f -7 -6 -2 -3
f -5 -1 -2 -6
f 1/1 2/1 6/1 5/1
)";
    // Negative indices count back from the last vertex read, -1 being the newest. With eight
    // vertices, "-7 -6 -2 -3" means 2 3 7 6. The last face also carries texture indices after the
    // slash, which must not disturb the positions.
    platform::MeshData mesh;
    std::string error;
    ASSERT_TRUE(platform::ReadObjModel(cube, Bounds{}, mesh, error)) << error;
    // Each quad becomes two triangles: 6 * 2 * 3 = 36 indices, 18 for each part of three quads.
    EXPECT_EQ(mesh.indices.size(), 6u * 2u * 3u);
    ASSERT_EQ(mesh.submeshes.size(), 2u);
    EXPECT_EQ(mesh.submeshes[0].count, 18u);
    EXPECT_EQ(mesh.submeshes[1].count, 18u);
    ExpectNear(mesh.ComputeBounds().size(), {1, 1, 1}, 1e-5f);
    // Computed normals point out of the cube.
    for (size_t i = 0; i < mesh.positions.size(); ++i)
        EXPECT_GT(Vector3::Dot(mesh.normals[i], mesh.positions[i]), 0) << i;
    // A box stretches it like a recipe model.
    Bounds box({0, 1, 0}, {2, 0.5f, 1});
    // The same mesh is passed in again, so the reader must replace its contents. Leftovers of the
    // first cube, which sits around the origin, would make the measured box taller.
    ASSERT_TRUE(platform::ReadObjModel(cube, box, mesh, error)) << error;
    ExpectNear(mesh.ComputeBounds().size(), box.size(), 1e-4f);

    struct Bad {
        const char* text;
        const char* error;
    } bad[] = {
        {"v 0 0 0\nv 1 0 0\nf 1 2 3\n", "line 3: a face names a position that is not there"},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2\n", "line 4: a face needs three corners"},
        {"v 0 0\n", "line 1: a position needs three numbers"},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 x\n", "line 4: a bad index \"x\""},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1//4 2 3\n", "line 4: a face names a normal that is not there"},
        {"curv 0 1\n", "line 1: unknown statement \"curv\""},
        {"v 0 0 0\n", "no faces"},
    };
    // Messages are compared whole, so their wording and the line number, counted from 1, are part
    // of the contract. "no faces" has no line because it is known only at the end of the text.
    // Mesh and message are fresh for each case, so nothing carries over from the one before.
    for (const Bad& b : bad) {
        platform::MeshData none;
        std::string why;
        EXPECT_FALSE(platform::ReadObjModel(b.text, Bounds{}, none, why)) << b.text;
        EXPECT_EQ(why, b.error);
    }
}

}  // namespace
