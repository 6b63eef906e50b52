/*
 * Keeps a blend shape count and a list of weights that is allowed to be shorter than it. The
 * getter and setter first pass their index to CheckIndex, which logs a refusal; the count setter
 * can shorten the list but not lengthen it, and the weight setter lengthens it on demand.
 */
#include "engine/SkinnedMesh.h"

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Registry.h"

namespace engine {

void SkinnedMeshRenderer::Fields(FieldVisitor& v) {
    Renderer::Fields(v);
    v("Mesh", mesh_);
    v("BlendShapeCount", blendShapeCount_);
    v("BlendShapeWeights", weights_);
}

void SkinnedMeshRenderer::SetBlendShapeCount(int count) {
    blendShapeCount_ = count > 0 ? count : 0;
    if (weights_.size() > static_cast<size_t>(blendShapeCount_))
        weights_.resize(static_cast<size_t>(blendShapeCount_));
}

bool SkinnedMeshRenderer::CheckIndex(int index, const char* what) const {
    if (index >= 0 && index < BlendShapeCount()) return true;
    Log::Error(std::string(what) + ": no blend shape " + std::to_string(index) + " on '" +
               gameObject().Path() + "' (it has " + std::to_string(BlendShapeCount()) + ").");
    return false;
}

float SkinnedMeshRenderer::GetBlendShapeWeight(int index) const {
    if (!CheckIndex(index, "GetBlendShapeWeight")) return 0.0f;
    auto i = static_cast<size_t>(index);
    return i < weights_.size() ? weights_[i] : 0.0f;
}

void SkinnedMeshRenderer::SetBlendShapeWeight(int index, float weight) {
    if (!CheckIndex(index, "SetBlendShapeWeight")) return;
    auto i = static_cast<size_t>(index);
    // Grows just far enough for this index: setting shape 3 on an empty list makes four entries,
    // the first three 0.
    if (weights_.size() <= i) weights_.resize(i + 1, 0.0f);
    weights_[i] = weight;
}

MUNCH_REGISTER_DERIVED(SkinnedMeshRenderer, Renderer);

}  // namespace engine
