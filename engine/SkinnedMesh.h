#pragma once
// A skinned mesh's renderer as game code sees it: a renderer (materials, bounds) plus which mesh it
// draws and the weights of the mesh's blend shapes, by index.
#include <string>
#include <vector>

#include "engine/Render.h"

namespace engine {

class SkinnedMeshRenderer : public Renderer {
public:
    void Fields(FieldVisitor& v) override;

    // The mesh asset drawn ({ "name": "Eater" } in a scene); its recipe says which skinned model.
    const MeshRef& mesh() const { return mesh_; }
    const std::string& MeshName() const { return mesh_.name(); }
    void SetMeshName(std::string mesh) { mesh_ = MeshRef(std::move(mesh)); }

    int BlendShapeCount() const { return blendShapeCount_ > 0 ? blendShapeCount_ : 0; }
    // Weights beyond a smaller count are dropped; new shapes start at weight 0.
    void SetBlendShapeCount(int count);

    // The weight of shape `index` (0 at first). An index outside 0 .. count - 1 writes one error line;
    // the getter then returns 0 and the setter changes nothing.
    float GetBlendShapeWeight(int index) const;
    void SetBlendShapeWeight(int index, float weight);

private:
    bool CheckIndex(int index, const char* what) const;

    MeshRef mesh_;
    int blendShapeCount_ = 0;
    // Designer weights too, so a clone carries the weights of its original; may be shorter than the
    // count (missing ones read 0).
    std::vector<float> weights_;
};

}  // namespace engine
