#pragma once
// An axis-aligned box in world space: what colliders and renderers report as their extent, what
// spawners measure objects with, and the broad phase of the physics.
#include <algorithm>
#include <cmath>

#include "engine/Fields.h"
#include "engine/Math.h"
#include "engine/Plane.h"

namespace engine {

struct Bounds {
    Vector3 center;
    Vector3 extents;  // half the size on each axis

    constexpr Bounds() = default;
    Bounds(Vector3 center_, Vector3 size)
        : center(center_),
          extents(std::fabs(size.x) * 0.5f, std::fabs(size.y) * 0.5f, std::fabs(size.z) * 0.5f) {}
    static Bounds FromMinMax(Vector3 min, Vector3 max) {
        Bounds b;
        b.SetMinMax(min, max);
        return b;
    }

    Vector3 size() const { return extents * 2.0f; }
    void SetSize(Vector3 size) { *this = Bounds(center, size); }
    Vector3 min() const { return center - extents; }
    Vector3 max() const { return center + extents; }
    // Corner k of eight: bit 0 picks the x of max() over min(), bit 1 the y, bit 2 the z.
    Vector3 Corner(int k) const {
        const Vector3 lo = min(), hi = max();
        return {k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z : lo.z};
    }
    // Corners given in any order.
    void SetMinMax(Vector3 a, Vector3 b) {
        Vector3 lo{std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
        Vector3 hi{std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
        center = (lo + hi) * 0.5f;
        extents = (hi - lo) * 0.5f;
    }

    // Grows to take in the point or the other box.
    void Encapsulate(Vector3 p) {
        Vector3 lo = min(), hi = max();
        SetMinMax({std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)},
                  {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)});
    }
    void Encapsulate(const Bounds& other) {
        Encapsulate(other.min());
        Encapsulate(other.max());
    }
    // Grows the size by `amount` on every axis (half of it on each face).
    void Expand(float amount) { extents += Vector3{amount, amount, amount} * 0.5f; }

    // Faces included: a point on the surface is inside, boxes that touch intersect.
    bool Contains(Vector3 p) const {
        Vector3 lo = min(), hi = max();
        return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
    }
    bool Intersects(const Bounds& o) const {
        Vector3 a0 = min(), a1 = max(), b0 = o.min(), b1 = o.max();
        return a0.x <= b1.x && a1.x >= b0.x && a0.y <= b1.y && a1.y >= b0.y && a0.z <= b1.z && a1.z >= b0.z;
    }
    // The point of the box nearest to p (p itself when inside).
    Vector3 ClosestPoint(Vector3 p) const {
        Vector3 lo = min(), hi = max();
        return {Mathf::Clamp(p.x, lo.x, hi.x), Mathf::Clamp(p.y, lo.y, hi.y), Mathf::Clamp(p.z, lo.z, hi.z)};
    }
    float SqrDistance(Vector3 p) const { return (ClosestPoint(p) - p).SqrMagnitude(); }

    // Distance along the ray to the first face it crosses; 0 when the ray starts inside.
    bool IntersectRay(const Ray& ray, float& distance) const {
        float tMin = 0.0f, tMax = INFINITY;
        const float o[3] = {ray.origin.x, ray.origin.y, ray.origin.z};
        const float d[3] = {ray.direction.x, ray.direction.y, ray.direction.z};
        const float lo[3] = {center.x - extents.x, center.y - extents.y, center.z - extents.z};
        const float hi[3] = {center.x + extents.x, center.y + extents.y, center.z + extents.z};
        for (int i = 0; i < 3; ++i) {
            if (std::fabs(d[i]) < Mathf::Epsilon) {
                if (o[i] < lo[i] || o[i] > hi[i]) return false;
                continue;
            }
            float t0 = (lo[i] - o[i]) / d[i], t1 = (hi[i] - o[i]) / d[i];
            if (t0 > t1) std::swap(t0, t1);
            tMin = std::max(tMin, t0);
            tMax = std::min(tMax, t1);
            if (tMin > tMax) return false;
        }
        distance = tMin;
        return true;
    }

    // As a designer field (e.g. the box of a model mesh): "center" and "extents".
    void Fields(FieldVisitor& v) {
        v("center", center);
        v("extents", extents);
    }

    constexpr bool operator==(const Bounds&) const = default;
};

}  // namespace engine
