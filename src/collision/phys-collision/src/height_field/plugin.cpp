/*
 * Splits a pair of a height field and another shape into sub-pairs, one per nearby triangle, tied
 * together by one reduction pair. on_pair_generate takes the other shape's local box, mid_phase
 * carries it into the field's frame and derives a range of cells, and the triangles there that
 * overlap the box go through Queue into the batch for the other shape's kind. The number queued is
 * then set on the reduction pair. Columns run along x, rows along z and heights along y.
 */
#include "phys_collision/height_field/plugin.hpp"

#include "phys_collision/shapes/container.hpp"

#include "vorrik_log/log.hpp"
#include "vorrik_utils/error.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <optional>
#include <type_traits>
#include <variant>

namespace phys_collision::height_field::plugin {

namespace {

using collision_tasks::BatchId;
using collision_tasks::PairCommon;
using collision_tasks::PairKey;
using phys_geom::aabb3::Aabb3;

namespace kinds = phys_collision::shape;

constexpr float LOWEST = std::numeric_limits<float>::lowest();

std::atomic<bool> window_logged{false};

void log_window_once(std::size_t cols, std::size_t rows) {
    // The relaxed load keeps the usual case cheap once the flag is set; the exchange then lets a
    // single thread through if several arrive together.
    if (window_logged.load(std::memory_order_relaxed) || window_logged.exchange(true)) return;
    vorrik_log::warn("phys_collision::height_field",
                     "a shape spans {} x {} height-field cells; only the middle {} x {} are tested against it", cols,
                     rows, MAX_CELLS_PER_AXIS, MAX_CELLS_PER_AXIS);
}

// Truncation toward zero of a non-negative float, saturating; NaN gives 0.
std::size_t cell_index(float x) {
    // Written as a negated comparison so that NaN also ends here. Casting NaN or a value of 2^64
    // and above to an integer would be undefined, hence both early returns.
    if (!(x > 0.0f)) return 0;
    if (x >= 1.8446744e19f) return std::numeric_limits<std::size_t>::max();
    return static_cast<std::size_t>(x);
}

// Keeps at most `MAX_CELLS_PER_AXIS` indices of [start, end], around its middle.
bool limit_span(std::size_t& start, std::size_t& end) {
    // Both ends are inclusive, so a difference below the limit already fits. An inverted span is
    // left alone and later yields no cells. With a limit of 4, the span 0..9 has middle 4 and
    // becomes 2..5.
    if (start > end || end - start < MAX_CELLS_PER_AXIS) return false;
    const std::size_t middle = start + (end - start) / 2;
    start = middle - MAX_CELLS_PER_AXIS / 2;
    end = start + MAX_CELLS_PER_AXIS - 1;
    return true;
}

// The other shape's box in its own frame; none for kinds without sub-pairs.
std::optional<Aabb3> local_box(const Shape& other, const shapes::ShapeContainer& container) {
    return std::visit(
        [&](const auto& s) -> std::optional<Aabb3> {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, kinds::Cuboid>) {
                return Aabb3{-s.half_extents, s.half_extents};
            } else if constexpr (std::is_same_v<S, kinds::Sphere>) {
                return Aabb3{Eigen::Vector3f::Constant(-s.radius), Eigen::Vector3f::Constant(s.radius)};
            } else if constexpr (std::is_same_v<S, kinds::Capsule>) {
                // The capsule's axis is y and its caps reach past half_height by the radius:
                // radius 0.5 and half_height 1 give extents (0.5, 1.5, 0.5). The cylinder below
                // has flat ends and adds nothing.
                const Eigen::Vector3f e(s.radius, s.half_height + s.radius, s.radius);
                return Aabb3{-e, e};
            } else if constexpr (std::is_same_v<S, kinds::Cylinder>) {
                const Eigen::Vector3f e(s.radius, s.half_height, s.radius);
                return Aabb3{-e, e};
            } else if constexpr (std::is_same_v<S, kinds::Ellipsoid>) {
                return Aabb3{-s.semi_axes, s.semi_axes};
            } else if constexpr (std::is_same_v<S, kinds::ConvexHull>) {
                return container.set(shapes::CONVEX_HULL_KIND).compute_aabb(s.key);
            } else {
                return std::nullopt;
            }
        },
        other);
}

// Holds references to the batches and the mid-phase result, so it must not outlive either;
// on_pair_generate keeps all three on one call's stack or in its context.
struct Queue {
    collision_tasks::ShapeBatches& batches;
    const MidPhaseResult& mid;
    PairKey key;
    float margin;

    template <BatchId Id, class Other>
    void push(const Other& other, const kinds::HFieldTriangle& triangle) const {
        using Record = typename collision_tasks::BatchSpec<Id>::Record;
        auto& list = batches.list<Id>();
        // The record type fixes which shape comes first. mid.offset points from the other shape to
        // the field, so a record that starts with the triangle needs the offset negated, the
        // orientations swapped and the flip flag inverted. For example, if the field is the pair's
        // first shape, mid.flipped is true: a sphere record is stored flipped, while a
        // triangle-cylinder record already follows the pair's order and is not.
        if constexpr (std::is_same_v<typename Record::ShapeA, Other>) {
            list.push_back(Record::make(other, triangle, mid.other_orientation, mid.field_orientation,
                                        PairCommon{key, mid.offset, margin}, mid.flipped));
        } else {
            list.push_back(Record::make(triangle, other, mid.field_orientation, mid.other_orientation,
                                        PairCommon{key, -mid.offset, margin}, !mid.flipped));
        }
    }

    void push(const Shape& other, const kinds::HFieldTriangle& triangle) const {
        std::visit(
            [&](const auto& s) {
                using S = std::decay_t<decltype(s)>;
                // These branches must cover the same kinds as local_box. A kind with a box but no
                // branch here would push nothing while on_pair_generate still counted its
                // triangles.
                if constexpr (std::is_same_v<S, kinds::Sphere>) {
                    push<BatchId::SphereHFieldTriangle>(s, triangle);
                } else if constexpr (std::is_same_v<S, kinds::Capsule>) {
                    push<BatchId::CapsuleHFieldTriangle>(s, triangle);
                } else if constexpr (std::is_same_v<S, kinds::Cuboid>) {
                    push<BatchId::CuboidHFieldTriangle>(s, triangle);
                } else if constexpr (std::is_same_v<S, kinds::Ellipsoid>) {
                    push<BatchId::EllipsoidHFieldTriangle>(s, triangle);
                } else if constexpr (std::is_same_v<S, kinds::Cylinder>) {
                    push<BatchId::HFieldTriangleCylinder>(s, triangle);
                } else if constexpr (std::is_same_v<S, kinds::ConvexHull>) {
                    push<BatchId::HFieldTriangleConvexHull>(s, triangle);
                }
            },
            other);
    }
};

// Everything below a triangle counts as inside its box; the overlap is strict.
bool overlaps(const shape::Triangle& t, const Aabb3& box) {
    const float top = std::max(std::max(t[0].y(), t[1].y()), t[2].y());
    // Only x and z are bounded on both sides. A box spanning heights -5 to -3 under a triangle
    // whose top is 1 is still kept, so a shape that has sunk below the surface goes on getting
    // contacts tested.
    for (const int axis : {0, 2}) {
        const float lo = std::min(std::min(t[0][axis], t[1][axis]), t[2][axis]);
        const float hi = std::max(std::max(t[0][axis], t[1][axis]), t[2][axis]);
        if (!(box.min[axis] < hi && lo < box.max[axis])) return false;
    }
    return box.min.y() < top && LOWEST < box.max.y();
}

}  // namespace

std::unique_ptr<collision_tasks::CollisionShapePlugin> HeightFieldPlugin::clone_box() const {
    return std::make_unique<HeightFieldPlugin>(*this);
}

MidPhaseResult HeightFieldPlugin::mid_phase(const shape::HeightField& field, const Eigen::Vector3f& offset,
                                            const Eigen::Quaternionf& orientation_a,
                                            const Eigen::Quaternionf& orientation_b, const Aabb3& other_box,
                                            bool flipped) {
    // Normalises the pair so that the rest can ignore which side the field is on. Afterwards
    // offset runs from the other shape's origin to the field's, in the axes that both orientations
    // rotate into.
    MidPhaseResult mid;
    mid.flipped = flipped;
    mid.field_orientation = flipped ? orientation_a : orientation_b;
    mid.other_orientation = flipped ? orientation_b : orientation_a;
    mid.offset = flipped ? Eigen::Vector3f(-offset) : offset;

    const Eigen::Quaternionf to_field = mid.field_orientation.conjugate();
    // The bounds start inverted, so the first corner replaces both of them.
    Eigen::Vector3f lo = Eigen::Vector3f::Constant(std::numeric_limits<float>::max());
    Eigen::Vector3f hi = Eigen::Vector3f::Constant(LOWEST);
    for (int corner = 0; corner < 8; ++corner) {
        // Bits 0, 1 and 2 of corner choose max over min for x, y and z: corner 5 takes max x, min
        // y and max z.
        const Eigen::Vector3f c((corner & 1) ? other_box.max.x() : other_box.min.x(),
                                (corner & 2) ? other_box.max.y() : other_box.min.y(),
                                (corner & 4) ? other_box.max.z() : other_box.min.z());
        // Rotates the corner out of the other shape's frame, moves it relative to the field's
        // origin, then undoes the field's rotation. The box around the eight results may be larger
        // than the shape but still encloses its local box.
        const Eigen::Vector3f p = to_field * (mid.other_orientation * c - mid.offset);
        lo = lo.cwiseMin(p);
        hi = hi.cwiseMax(p);
    }
    mid.other_bounds = {lo, hi};

    const Eigen::Vector3f& centre = field.center_offset();
    // Adding the centre offset moves x from the centred frame to one that starts at column 0. With
    // a centre of 2 and cells of size 1, a box from -0.5 to 0.7 covers columns 1 to 2. fmax puts
    // anything left of the field, and NaN, at 0.
    mid.col_start = cell_index(std::fmax(lo.x() + centre.x(), 0.0f) / field.cell_size_x());
    mid.row_start = cell_index(std::fmax(lo.z() + centre.z(), 0.0f) / field.cell_size_z());
    // Only the ends are clamped to the field. A box wholly past the far side keeps a start beyond
    // its end or beyond the last cell, which makes the loops in on_pair_generate run zero times.
    mid.col_end = std::min(field.ncol(), cell_index(std::fmax(hi.x() + centre.x(), 0.0f) / field.cell_size_x()));
    mid.row_end = std::min(field.nrow(), cell_index(std::fmax(hi.z() + centre.z(), 0.0f) / field.cell_size_z()));
    return mid;
}

void HeightFieldPlugin::on_pair_generate(collision_tasks::PairGenerateContext& context,
                                         const collision_tasks::PairInput& input,
                                         const shapes::ShapeContainer& container) {
    const PairKey key = context.reduction.create_reduction_pair(context.user_value);
    context.set_to_concave_reduction(key);

    const auto* field = container.get<shape::HeightField>(shapes::HEIGHT_FIELD_KIND, context.handle);
    if (field == nullptr) vorrik_utils::panic("invalid shape id");
    const std::optional<Aabb3> box = local_box(context.other, container);
    if (!box) return;

    MidPhaseResult mid =
        mid_phase(*field, input.offset, input.orientation_a, input.orientation_b, *box, context.flip);
    // Measured before limit_span shortens the ranges, so that the warning reports the full size.
    const std::size_t cols = mid.col_end - std::min(mid.col_start, mid.col_end) + 1;
    const std::size_t rows = mid.row_end - std::min(mid.row_start, mid.row_end) + 1;
    const bool cut_cols = limit_span(mid.col_start, mid.col_end);
    const bool cut_rows = limit_span(mid.row_start, mid.row_end);
    if (cut_cols || cut_rows) log_window_once(cols, rows);

    const Queue queue{context.batches, mid, key, context.margin};
    std::uint64_t count = 0;
    // The last cell starts at sample ncol - 2. new_basic refuses fewer than 2 samples per axis, so
    // the subtraction cannot wrap, and the bound also makes get_triangles return a value for each
    // cell visited.
    const std::size_t last_col = std::min(mid.col_end, field->ncol() - 2);
    const std::size_t last_row = std::min(mid.row_end, field->nrow() - 2);
    for (std::size_t col = mid.col_start; col <= last_col && mid.col_start <= mid.col_end; ++col) {
        for (std::size_t row = mid.row_start; row <= last_row && mid.row_start <= mid.row_end; ++row) {
            const auto triangles = field->get_triangles(col, row);
            for (const shape::Triangle& t : *triangles) {
                // The cell range alone is too coarse: a box entirely left of the field is clamped
                // to column 0, and this test rejects it there.
                if (!overlaps(t, mid.other_bounds)) continue;
                kinds::HFieldTriangle triangle;
                triangle.a = t[0];
                triangle.b = t[1];
                triangle.c = t[2];
                queue.push(context.other, triangle);
                ++count;
            }
        }
    }
    // Set after the loop because the count is known only then; it is set even when no triangle
    // overlapped.
    context.set_reduction_pair_count(key, count);
}

}  // namespace phys_collision::height_field::plugin
