#include "phys_collision/shapes/sdf/shape.hpp"

#include <cmath>
#include <limits>

namespace phys_collision::shapes::sdf::shape {
namespace {

/// Distances within this of zero count as on the surface.
constexpr float kSurfaceEpsilon = 1e-4f;
constexpr int kMaxMarchSteps = 128;
constexpr int kMaxBisections = 32;
constexpr float kBisectionWidth = 1e-5f;

// The field along one ray; a field failure ends the cast without a hit.
class RayMarch {
public:
    RayMarch(const octree::SdfOctreeField& field, const Eigen::Vector3f& origin, const Eigen::Vector3f& direction,
             float per_length)
        : field_(field), origin_(origin), direction_(direction), per_length_(per_length) {}

    /// The ray parameter that covers `length` along the ray.
    float span_of(float length) const { return length * per_length_; }

    // Every ray parameter the march visits lies within the root bound, but
    // rounding can put the point a hair outside it, the box entry above all.
    Eigen::Vector3f point_at(float t) const {
        const Aabb3& box = field_.root_bound();
        return (origin_ + t * direction_).cwiseMax(box.min).cwiseMin(box.max);
    }

    std::optional<float> distance_at(float t) const {
        const SdfDistanceResult result = field_.signed_distance(point_at(t));
        if (const float* distance = std::get_if<float>(&result)) return *distance;
        return std::nullopt;
    }

    std::optional<SdfRayHit> finish(float t) const {
        const SdfSampleResult result = field_.sample(point_at(t));
        const SdfSample* sample = std::get_if<SdfSample>(&result);
        if (sample == nullptr) return std::nullopt;
        const float squared = sample->gradient.squaredNorm();
        if (squared <= kDegenerateSquaredLength) return std::nullopt;
        return SdfRayHit{t, sample->gradient / std::sqrt(squared)};
    }

    // Narrows a bracket whose ends differ in sign to the point nearest the surface.
    std::optional<SdfRayHit> bisect(float t_lo, float d_lo, float t_hi, float d_hi) const {
        float best_t = std::abs(d_hi) < std::abs(d_lo) ? t_hi : t_lo;
        float best_d = std::min(std::abs(d_lo), std::abs(d_hi));
        for (int round = 0; round < kMaxBisections && t_hi - t_lo > span_of(kBisectionWidth); ++round) {
            const float t_mid = t_lo + (t_hi - t_lo) * 0.5f;
            const std::optional<float> d_mid = distance_at(t_mid);
            if (!d_mid) return std::nullopt;
            if (std::abs(*d_mid) <= kSurfaceEpsilon) {
                best_t = t_mid;
                break;
            }
            if (std::abs(*d_mid) < best_d) {
                best_t = t_mid;
                best_d = std::abs(*d_mid);
            }
            if (std::signbit(*d_mid) != std::signbit(d_lo)) {
                t_hi = t_mid;
            } else {
                t_lo = t_mid;
            }
        }
        return finish(best_t);
    }

private:
    const octree::SdfOctreeField& field_;
    Eigen::Vector3f origin_;
    Eigen::Vector3f direction_;
    float per_length_;
};

struct BoxSpan {
    float t_near;
    float t_far;
};

// Slab test of the ray against the box; directions below 1e-15 on an axis are
// taken as 1e-15 with their sign.
BoxSpan box_span(const Aabb3& box, const Eigen::Vector3f& origin, const Eigen::Vector3f& direction) {
    float t_near = -std::numeric_limits<float>::infinity();
    float t_far = std::numeric_limits<float>::infinity();
    for (int axis = 0; axis < 3; ++axis) {
        const float sign = direction[axis] < 0.0f ? -1.0f : 1.0f;
        const float inverse = sign / std::fmax(std::abs(direction[axis]), 1e-15f);
        const float t1 = (box.min[axis] - origin[axis]) * inverse;
        const float t2 = (box.max[axis] - origin[axis]) * inverse;
        t_near = std::fmax(t_near, std::fmin(t1, t2));
        t_far = std::fmin(t_far, std::fmax(t1, t2));
    }
    return {t_near, t_far};
}

}  // namespace

std::optional<SdfRayHit> SdfShape::raycast(const Eigen::Vector3f& origin, const Eigen::Vector3f& direction,
                                           float max_distance, bool skip_start_inside) const {
    const BoxSpan span = box_span(field_.root_bound(), origin, direction);
    const float t_far = std::fmin(span.t_far, max_distance);
    const float t0 = std::fmax(span.t_near, 0.0f);
    if (t_far < t0) return std::nullopt;

    // Steps are measured along the ray, so the direction need not be a unit
    // vector; without a length or a finite origin there is no ray.
    const float length = direction.norm();
    if (!(length > 0.0f) || !std::isfinite(length) || !origin.allFinite()) return std::nullopt;
    const RayMarch march(field_, origin, direction, 1.0f / length);
    std::optional<float> d = march.distance_at(t0);
    if (!d) return std::nullopt;

    if (span.t_near <= 0.0f && *d < -kSurfaceEpsilon) {
        if (skip_start_inside) return std::nullopt;
        return SdfRayHit{0.0f, -direction / length};
    }

    float t = t0;
    for (int step = 0; step < kMaxMarchSteps; ++step) {
        if (std::abs(*d) <= kSurfaceEpsilon) return march.finish(t);
        if (t >= t_far) return std::nullopt;
        const float t1 = std::fmin(t + march.span_of(std::abs(*d)), t_far);
        if (!(t1 > t)) return std::nullopt;
        const std::optional<float> d1 = march.distance_at(t1);
        if (!d1) return std::nullopt;
        if (std::abs(*d1) <= kSurfaceEpsilon) return march.finish(t1);
        if (std::signbit(*d) != std::signbit(*d1)) return march.bisect(t, *d, t1, *d1);

        // Probes a quarter step either side of t1 catch walls thinner than a step.
        const float quarter = march.span_of(0.25f * std::abs(*d));
        float tb = std::fmax(t1 - quarter, t);
        float db = *d;
        if (tb > t) {
            const std::optional<float> probe = march.distance_at(tb);
            if (!probe) return std::nullopt;
            db = *probe;
        } else {
            tb = t;
        }
        float tf = std::fmin(t1 + quarter, t_far);
        float df = *d1;
        if (tf > t1) {
            const std::optional<float> probe = march.distance_at(tf);
            if (!probe) return std::nullopt;
            df = *probe;
        } else {
            tf = t1;
        }
        if (std::abs(db) <= kSurfaceEpsilon) return march.finish(tb);
        // d and d1 share their sign, so a back probe of the other sign lies in a
        // wall whose near face, the first crossing, is between t and tb.
        if (std::signbit(db) != std::signbit(*d1)) return march.bisect(t, *d, tb, db);
        if (std::abs(df) <= kSurfaceEpsilon) return march.finish(tf);
        if (std::signbit(*d1) != std::signbit(df)) return march.bisect(t1, *d1, tf, df);
        t = t1;
        d = d1;
    }
    return std::nullopt;
}

}  // namespace phys_collision::shapes::sdf::shape
