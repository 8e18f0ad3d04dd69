/*
 * Runs the narrow phase over candidate collider pairs and fills a contact set. Pairs that survive
 * the owner and shape tests are pushed into the batches, together with a record that the callback
 * later finds by the pair's id. Owners, shapes and poses are worked out on first use and kept per
 * collider, stamped with the run number, so a collider in many pairs is handled once per run. When
 * the batches are done, the pair map is sorted for lookup.
 */
#include "rararerud_collision/low/detect.hpp"

#include "rararerud_collision/low/material.hpp"

#include "phys_geom/shape_axis.hpp"
#include "rararerud_broadphase/broad_phase/owner_skip.hpp"
#include "rararerud_core/index_error.hpp"
#include "tarquen_profiler/custom_metrics.hpp"
#include "vorrik_utils/check.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

namespace rararerud_collision::low::detect {

namespace {

namespace rc = rararerud_core;
namespace shape = phys_collision::shape;
using rc::model::collider::Collider;
using rc::model::collider::ColliderParent;
using rc::model::collider::Shape;

using WorldPose = CollisionDetector::ColliderPose;

// Transforms hold the links first and the mocap bodies after them: with 10 links, mocap body 2
// reads transform 12.
WorldPose pose_of(const Collider& c, const DetectorInputs& in, const Eigen::Quaternionf& axis_rotation) {
    const std::uint64_t t = c.parent.kind == ColliderParent::Kind::Mocap ? in.scene.links.size() + c.parent.index
                                                                         : c.parent.index;
    const auto& transform = vorrik_utils::check::at(in.transforms, t);
    // The stored rotation maps world axes into the body's; its transpose places the body.
    const Eigen::Matrix3f r = transform.rotation.transpose();
    Eigen::Quaternionf rotation = Eigen::Quaternionf(r) * c.rotation;
    // Multiplied on the right, so it turns the shape in its own frame before the collider's and
    // the body's rotations apply.
    if (c.shape.runs_along_primitive_axis()) rotation = rotation * axis_rotation;
    return {rotation.normalized(), r * c.translation + transform.translation};
}

// Falls back to the shape stored in the collider when there is no size table or the collider has
// no geometry index. That second test has to come before the index is used on the sizes.
Shape sized(const Collider& c, std::uint64_t index, const DetectorInputs& in) {
    if (in.sizes == nullptr) return c.shape;
    const std::uint64_t geometry = vorrik_utils::check::at(in.collider_geometries, index);
    if (geometry == rc::kNoIndex) return c.shape;
    const std::span<const rararerud_hl::model::collider::SizeTriple> sizes = in.sizes->sizes();
    return rararerud_hl::model::collider::sized_shape(c.shape, vorrik_utils::check::at(sizes, geometry));
}

// True just for a plane against a sphere or a cuboid, in either order. For other pairs the
// callback replaces the feature id with the contact's position in its manifold.
bool trusts_feature_ids(const phys_collision::Shape& a, const phys_collision::Shape& b) {
    const auto plane = [](const phys_collision::Shape& s) { return std::holds_alternative<shape::InfinitePlane>(s); };
    const auto primitive = [](const phys_collision::Shape& s) {
        return std::holds_alternative<shape::Sphere>(s) || std::holds_alternative<shape::Cuboid>(s);
    };
    return (plane(a) && primitive(b)) || (plane(b) && primitive(a));
}

// Mocap colliders have no link of their own and are reported under link 0; their parent index
// counts mocap bodies and would name an unrelated link.
std::uint64_t owner_link(const Collider& c) { return c.parent.kind == ColliderParent::Kind::Mocap ? 0 : c.parent.index; }

using Entry = CollisionDetector::ColliderEntry;

// Starts a run of the collider entries: entries of earlier runs become stale.
void start_run(CollisionDetector& detector, std::size_t colliders) {
    // Raising the run number outdates the stamps without touching the entries. When the counter
    // wraps to 0, old stamps could match again, so the table is rebuilt and counting restarts at
    // 1; a changed collider count does the same.
    if (detector.colliders.size() != colliders || ++detector.run == 0) {
        detector.colliders.assign(colliders, Entry{});
        detector.run = 1;
    }
}

// The parts of an entry are taken out of line: the pair loop mostly finds them taken.
[[gnu::noinline]] void take_owner(Entry& entry, std::uint32_t run, std::uint64_t index, const DetectorInputs& in) {
    entry.owner = rararerud_broadphase::broad_phase::collider_owner(in.scene, index);
    entry.owner_run = run;
}

[[gnu::noinline]] void take_shape(Entry& entry, std::uint32_t run, std::uint64_t index, const Collider& c,
                                  const DetectorInputs& in) {
    // An empty result is stamped too, so a collider without a runtime shape isn't converted again
    // for its next pair.
    entry.shape = convert_shape(sized(c, index, in), &in.complex);
    entry.shape_run = run;
}

[[gnu::noinline]] void take_pose(Entry& entry, std::uint32_t run, const Collider& c, const DetectorInputs& in,
                                 const Eigen::Quaternionf& axis_rotation) {
    entry.pose = pose_of(c, in, axis_rotation);
    entry.pose_run = run;
}

// Owner, shape and pose carry separate stamps because a pair can be dropped after the owner test
// or the shape test, before the later parts are needed.
const rararerud_broadphase::broad_phase::ColliderOwner& owner_of(Entry& entry, std::uint32_t run, std::uint64_t index,
                                                                  const DetectorInputs& in) {
    if (entry.owner_run != run) take_owner(entry, run, index, in);
    return entry.owner;
}

const std::optional<phys_collision::Shape>& shape_of(Entry& entry, std::uint32_t run, std::uint64_t index,
                                                     const Collider& c, const DetectorInputs& in) {
    if (entry.shape_run != run) take_shape(entry, run, index, c, in);
    return entry.shape;
}

const WorldPose& placed_pose(Entry& entry, std::uint32_t run, const Collider& c, const DetectorInputs& in,
                             const Eigen::Quaternionf& axis_rotation) {
    if (entry.pose_run != run) take_pose(entry, run, c, in, axis_rotation);
    return entry.pose;
}

void push_pairs(CollisionDetector& detector, std::span<const rc::utils::OrderedPair> candidates,
                const DetectorInputs& in) {
    const Eigen::Quaternionf axis_rotation = phys_geom::shape_axis_rotation(in.scene.primitive_axis);
    start_run(detector, in.scene.colliders.size());
    const std::uint32_t run = detector.run;
    for (const rc::utils::OrderedPair& pair : candidates) {
        const Collider& ca = vorrik_utils::check::at(in.scene.colliders, pair.first);
        const Collider& cb = vorrik_utils::check::at(in.scene.colliders, pair.second);
        // One entry per collider: the checks above cover these.
        Entry& ea = detector.colliders[pair.first];
        Entry& eb = detector.colliders[pair.second];
        // Tested before shapes and poses are taken, so a collider whose pairs are all skipped here
        // is neither converted nor placed.
        if (rararerud_broadphase::broad_phase::is_owner_pair_skipped(owner_of(ea, run, pair.first, in),
                                                                     owner_of(eb, run, pair.second, in))) {
            continue;
        }
        // References into the detector's entries: they hold through the loop because the table is
        // sized in start_run and not resized after it.
        const std::optional<phys_collision::Shape>& sa = shape_of(ea, run, pair.first, ca, in);
        const std::optional<phys_collision::Shape>& sb = shape_of(eb, run, pair.second, cb, in);
        if (!sa || !sb) continue;
        // The narrow phase has no test for two planes; such pairs touch nowhere.
        if (std::holds_alternative<shape::InfinitePlane>(*sa) && std::holds_alternative<shape::InfinitePlane>(*sb)) {
            continue;
        }
        const WorldPose& pa = placed_pose(ea, run, ca, in, axis_rotation);
        const WorldPose& pb = placed_pose(eb, run, cb, in, axis_rotation);
        const float margin = material::pair_margin(in.collision.override_contact_margin, ca.margin, cb.margin);
        // The id is the index that the record pushed below will get, and
        // Callback::on_pair_complete uses it to index the pairs. Both pushes must therefore happen
        // together, with no way to skip one of them.
        const std::uint64_t id = detector.pairs.size();
        // B's place is given relative to A but along world axes: A at x = 100 and B at x = 101
        // give an offset of 1. The callback adds A's position back, which is why the record keeps
        // it.
        detector.batches.push(id, {*sa, *sb, pb.position - pa.position, pa.rotation, pb.rotation},
                              in.complex.shapes, margin);
        detector.pairs.push_back({owner_link(ca), owner_link(cb), pair.first, pair.second, pa.rotation, pa.position,
                                  margin, trusts_feature_ids(*sa, *sb)});
    }
}

// The values are matched to fields by position, so their order must follow the struct's. Just the
// first two come from the options; the rest are fixed here.
void set_sdf_settings(phys_collision::collision_tasks::SdfPairConfig& config, const model::CollisionOptions& o) {
    config = {o.sdf_initpoints, o.sdf_iterations, 4, 1e-5f, 1e-5f, 1.0f, 0.5f, 0.1f, 1e-5f, 0.001f, 0.005f, 0.995f,
              0.70710677f};
}

}  // namespace

// convert_shape hands out height fields as custom shapes, so the plugin has to be registered
// before the first run.
CollisionDetector::CollisionDetector() {
    batches.register_plugin(std::make_unique<phys_collision::height_field::plugin::HeightFieldPlugin>());
}

void CollisionDetector::execute(std::span<const rc::utils::OrderedPair> candidates, const DetectorInputs& in,
                                data::ContactSet& contacts) {
    namespace metrics = tarquen_profiler::custom_metrics::enable;
    const metrics::ScopeCost scope("collision_detector");
    // Cleared together, since pair ids start again from 0.
    batches.clear();
    pairs.clear();
    set_sdf_settings(batches.sdf_pair_config(), in.collision);
    push_pairs(*this, candidates, in);
    // The callback appends and records where each pair's contacts start, so contacts from an
    // earlier run must be gone before the batches execute.
    contacts.clear_contacts();
    Callback callback(contacts, pairs);
    batches.execute(in.complex.shapes, callback);
    // Pairs complete in whatever order the batches give, while ContactSet::find_pair needs them
    // ascending. The contacts themselves stay put, as each map entry holds its first index and
    // count.
    std::sort(contacts.pair_map.begin(), contacts.pair_map.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
}

}  // namespace rararerud_collision::low::detect
