/*
 * Moves world-space vertices along the line from the deformer's centre, and enters the deformer in
 * its world's list so that it can be found.
 */
#include "engine/MeshDeformer.h"

#include "engine/EnabledList.h"
#include "engine/Registry.h"
#include "engine/Transform.h"

namespace engine {

Vector3 BulgeVertex(Vector3 vertex, Vector3 centre, float radius, float factor) {
    if (!(radius > 0.0f) || factor == 0.0f) return vertex;
    Vector3 offset = vertex - centre;
    float s2 = offset.SqrMagnitude() / (radius * radius);
    if (!(s2 < 1.0f)) return vertex;
    // At half the radius s2 is 0.25 and the falloff 0.75 * 0.75 = 0.5625, so factor 1 stretches
    // the offset 1.5625 times.
    float falloff = (1.0f - s2) * (1.0f - s2);
    return centre + offset * (1.0f + factor * falloff);
}

void MeshDeformer::Fields(FieldVisitor& v) {
    Behaviour::Fields(v);
    v("Factor", Factor);
    v("Center", Center);
    v("Radius", Radius);
}

Vector3 MeshDeformer::WorldCenter() const {
    return transform().TransformPoint(Center);
}

Vector3 MeshDeformer::DeformWorldPoint(Vector3 vertex) const {
    return BulgeVertex(vertex, WorldCenter(), Radius, Factor);
}

MUNCH_REGISTER(MeshDeformer);

void MeshDeformer::RegisterWithSystems(bool enabled) {
    EnabledList<MeshDeformer>::Track(*this, enabled);
}

}  // namespace engine
