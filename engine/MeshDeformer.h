#pragma once
// A bulge: a mesh deformer that swells the vertices of a mesh within a sphere around its own scene
// object. The renderer of the deformed mesh applies it to every vertex while the deformer is active
// and enabled; moving, showing and hiding the deformer's object moves, starts and stops the bulge.
#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

// Pushes `vertex` away from `centre` by `factor` times a smooth falloff that is 1 at the centre and
// 0 at `radius` (zero slope there, so the swelling has no crease). Factor 0 leaves every vertex alone,
// a negative factor pinches. Vertices on or outside the sphere, and any vertex when the radius is not
// positive, are returned unchanged. All arguments in one space; the caller picks it.
Vector3 BulgeVertex(Vector3 vertex, Vector3 centre, float radius, float factor);

class MeshDeformer : public Behaviour {
protected:
    void RegisterWithSystems(bool enabled) override;  // joins the world's EnabledList<MeshDeformer>

public:
    void Fields(FieldVisitor& v) override;

    // The strength of the bulge, read and written by game code every frame.
    float Factor = 0;
    // Centre of the affected sphere, in the deformer object's local space, and its radius in world
    // units.
    Vector3 Center;
    float Radius = 0.1f;

    Vector3 WorldCenter() const;
    // BulgeVertex with this deformer's centre, radius and factor, for a vertex in world space.
    Vector3 DeformWorldPoint(Vector3 vertex) const;
};

}  // namespace engine
