// What the renderer works out for each mesh it uploads: whether each part is a closed surface.
// The first frame uploads every mesh of the scene, so this is part of its cost.
#include <benchmark/benchmark.h>

#include "platform/Meshes.h"

namespace {

std::vector<platform::MeshData> SceneMeshes() {
    std::vector<platform::MeshData> meshes;
    for (std::string_view recipe : {"Cube", "Sphere", "Cylinder", "Capsule", "Plane", "Quad"}) {
        platform::MeshData m;
        platform::MakePrimitive(recipe, m);
        meshes.push_back(std::move(m));
    }
    for (std::string_view recipe : platform::ModelRecipes()) {
        platform::MeshData m;
        std::vector<engine::Color> parts;
        platform::MakeModel(recipe, {}, m, parts);
        meshes.push_back(std::move(m));
    }
    meshes.push_back(platform::CharacterModel().mesh);
    return meshes;
}

void ClosureOfSceneMeshes(benchmark::State& state) {
    const std::vector<platform::MeshData> meshes = SceneMeshes();
    for (auto _ : state) {
        for (const platform::MeshData& m : meshes) {
            if (m.submeshes.empty())
                benchmark::DoNotOptimize(platform::ClosureOf(m, 0, static_cast<uint32_t>(m.indices.size())));
            for (const platform::MeshData::Submesh& sm : m.submeshes)
                benchmark::DoNotOptimize(platform::ClosureOf(m, sm.first, sm.count));
        }
    }
}
BENCHMARK(ClosureOfSceneMeshes)->Unit(benchmark::kMicrosecond);

}  // namespace
