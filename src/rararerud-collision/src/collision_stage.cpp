#include "rararerud_collision/plugin.hpp"

#include "rararerud_collision/low/active.hpp"
#include "rararerud_collision/low/detect.hpp"
#include "rararerud_collision/low/material.hpp"

#include "rararerud_broadphase/broad_phase/owner_skip.hpp"
#include "rararerud_broadphase/impls/data.hpp"
#include "rararerud_broadphase/impls/geom_sizes.hpp"
#include "rararerud_broadphase/impls/model.hpp"
#include "rararerud_core/index_error.hpp"
#include "rararerud_core/model/options.hpp"
#include "rararerud_core/model/scene.hpp"
#include "rararerud_core/pipeline/world_or_model.hpp"
#include "rararerud_core/query.hpp"
#include "tarquen_profiler/custom_metrics.hpp"
#include "vorrik_utils/check.hpp"

#include <algorithm>
#include <cmath>

namespace rararerud_collision::plugin {

namespace {

namespace rc = rararerud_core;
namespace shape = phys_collision::shape;
using low::data::ContactData;
using low::data::ContactPipelineData;
using low::detect::PairInfo;
using rc::model::collider::Collider;
using rc::model::collider::ColliderParent;
using rc::model::collider::Shape;

/// The rotation carrying +y onto the scene's primitive axis.
Eigen::Quaternionf shape_axis_rotation(std::uint64_t axis) {
    if (axis == 1) return Eigen::Quaternionf::Identity();
    const Eigen::Vector3f e = axis == 2 ? Eigen::Vector3f::UnitZ() : Eigen::Vector3f::UnitX();
    const Eigen::Vector3f k(e.z(), 0.0f, -e.x());
    if (k.squaredNorm() <= 1.4210855e-14f) return Eigen::Quaternionf::Identity();
    return Eigen::Quaternionf(Eigen::AngleAxisf(std::acos(e.y()), k.normalized()));
}

bool is_axis_shape(const Shape& s) {
    return std::holds_alternative<Shape::Cylinder>(s.value) || std::holds_alternative<Shape::Capsule>(s.value) ||
           std::holds_alternative<Shape::InfinitePlane>(s.value) || std::holds_alternative<Shape::HField>(s.value);
}

struct WorldPose {
    Eigen::Quaternionf rotation;
    Eigen::Vector3f position;
};

struct PairInputs {
    const rc::model::scene::LowPhyScene& scene;
    const rc::data::kinematics::GlobalTransforms& transforms;
    const low::model::ComplexLowCollisionShapes& complex;
    const low::model::CollisionOptions& collision;
    const rararerud_broadphase::impls::model::BroadPhaseModel& broad;
    const rararerud_broadphase::impls::geom_sizes::GeomSizes* sizes;
    Eigen::Quaternionf axis_rotation;
};

WorldPose pose_of(const Collider& c, const PairInputs& in) {
    const std::uint64_t t = c.parent.kind == ColliderParent::Kind::Mocap ? in.scene.links.size() + c.parent.index
                                                                         : c.parent.index;
    const auto& transform = vorrik_utils::check::at(in.transforms.transforms, t);
    // The stored rotation maps world axes into the body's; its transpose places the body.
    const Eigen::Matrix3f r = transform.rotation.transpose();
    Eigen::Quaternionf rotation = Eigen::Quaternionf(r) * c.rotation;
    if (is_axis_shape(c.shape)) rotation = rotation * in.axis_rotation;
    return {rotation.normalized(), r * c.translation + transform.translation};
}

Shape sized(const Collider& c, std::uint64_t index, const PairInputs& in) {
    if (in.sizes == nullptr) return c.shape;
    const std::uint64_t geometry = vorrik_utils::check::at(in.broad.collider_geometries, index);
    if (geometry == rc::kNoIndex) return c.shape;
    const std::span<const rararerud_broadphase::impls::geom_sizes::SizeTriple> sizes = in.sizes->sizes();
    return rararerud_broadphase::impls::geom_sizes::sized_shape(c.shape, vorrik_utils::check::at(sizes, geometry));
}

bool trusts_feature_ids(const phys_collision::Shape& a, const phys_collision::Shape& b) {
    const auto plane = [](const phys_collision::Shape& s) { return std::holds_alternative<shape::InfinitePlane>(s); };
    const auto primitive = [](const phys_collision::Shape& s) {
        return std::holds_alternative<shape::Sphere>(s) || std::holds_alternative<shape::Cuboid>(s);
    };
    return (plane(a) && primitive(b)) || (plane(b) && primitive(a));
}

std::uint64_t owner_link(const Collider& c) { return c.parent.kind == ColliderParent::Kind::Mocap ? 0 : c.parent.index; }

void push_pairs(low::detect::CollisionDetector& detector, std::span<const rc::utils::OrderedPair> pairs,
                const PairInputs& in) {
    for (const rc::utils::OrderedPair& pair : pairs) {
        const Collider& ca = vorrik_utils::check::at(in.scene.colliders, pair.first);
        const Collider& cb = vorrik_utils::check::at(in.scene.colliders, pair.second);
        if (rararerud_broadphase::broad_phase::is_owner_pair_skipped(in.scene, pair.first, pair.second)) continue;
        const std::optional<phys_collision::Shape> sa = low::detect::convert_shape(sized(ca, pair.first, in), &in.complex);
        const std::optional<phys_collision::Shape> sb = low::detect::convert_shape(sized(cb, pair.second, in), &in.complex);
        if (!sa || !sb) continue;
        // The narrow phase has no test for two planes; such pairs touch nowhere.
        if (std::holds_alternative<shape::InfinitePlane>(*sa) && std::holds_alternative<shape::InfinitePlane>(*sb)) {
            continue;
        }
        const WorldPose pa = pose_of(ca, in);
        const WorldPose pb = pose_of(cb, in);
        const float margin = in.collision.override_contact_margin
                                 ? *in.collision.override_contact_margin
                                 : low::material::max_ignoring_nan(ca.margin, cb.margin);
        const std::uint64_t id = detector.pairs.size();
        detector.batches.push(id, {*sa, *sb, pb.position - pa.position, pa.rotation, pb.rotation},
                              in.complex.shapes, margin);
        detector.pairs.push_back({owner_link(ca), owner_link(cb), pair.first, pair.second, pa.rotation, pa.position,
                                  margin, trusts_feature_ids(*sa, *sb)});
    }
}

void set_sdf_settings(phys_collision::collision_tasks::SdfPairConfig& config, const low::model::CollisionOptions& o) {
    config = {o.sdf_initpoints, o.sdf_iterations, 4, 1e-5f, 1e-5f, 1.0f, 0.5f, 0.1f, 1e-5f, 0.001f, 0.005f, 0.995f,
              0.70710677f};
}

}  // namespace

void CollisionStage::run_with_mems(rc::graph::StepContext ctx, vorrik_utils::mem::ObjectPools& mems) const {
    const auto& options = rc::query::query<const rc::model::options::Options>(ctx.model.components());
    auto& entries = ctx.pipeline.entries;
    if (options.disable_constraints || options.disable_contacts) {
        if (auto* contacts = ctx.state.components.find_mut<ContactData>()) contacts->set.clear_contacts();
        if (auto* pipeline = entries.find_mut<ContactPipelineData>()) pipeline->clear();
        return;
    }
    const auto& [contact_model, scene, collision, complex, broad] =
        rc::query::query<const low::model::ContactModel, const rc::model::scene::LowPhyScene,
                         const low::model::CollisionOptions, const low::model::ComplexLowCollisionShapes,
                         const rararerud_broadphase::impls::model::BroadPhaseModel>(ctx.model.components());
    const auto& world = ctx.state.components;
    const auto& model = ctx.model.components();
    const auto& kinematics = rc::pipeline::world_or_model<rc::data::kinematics::LinkKinematics>(ctx.state, ctx.model);
    const auto& transforms = rc::pipeline::world_or_model<rc::data::kinematics::GlobalTransforms>(ctx.state, ctx.model);
    const auto& materials = rc::pipeline::world_or_model<rc::model::collider::PhysMaterials>(ctx.state, ctx.model);
    using rararerud_broadphase::impls::geom_sizes::GeomSizes;
    const GeomSizes* sizes = world.find<GeomSizes>() ? world.find<GeomSizes>() : model.find<GeomSizes>();
    auto& contacts = ctx.state.components.get_mut<ContactData>().set;
    ctx.pipeline.ensure<ContactPipelineData>();
    auto& pipeline = entries.get_mut<ContactPipelineData>();
    const auto& pairs = entries.get<rararerud_broadphase::impls::data::BroadPhasePairs>().pairs;

    auto detector = mems.take<low::detect::CollisionDetector>();
    {
        namespace metrics = tarquen_profiler::custom_metrics::enable;
        const metrics::ScopeCost scope("collision_detector");
        detector->batches.clear();
        detector->pairs.clear();
        set_sdf_settings(detector->batches.sdf_pair_config(), collision);
        push_pairs(*detector, pairs,
                   {scene, transforms, complex, collision, broad, sizes, shape_axis_rotation(scene.primitive_axis)});
        contacts.clear_contacts();
        low::detect::Callback callback(contacts, detector->pairs);
        detector->batches.execute(complex.shapes, callback);
        std::sort(contacts.pair_map.begin(), contacts.pair_map.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    low::active::compute_active_contacts(contacts, pipeline,
                                         {scene, kinematics, transforms, contact_model, options, materials}, mems);
    pipeline.collider_to_contact.clear(scene.colliders.size());
    if (contact_model.collider_to_contact) {
        for (std::uint64_t i = 0; i < contacts.contacts.size(); ++i) {
            pipeline.collider_to_contact.add(contacts.contacts[i].collider_a, i);
            pipeline.collider_to_contact.add(contacts.contacts[i].collider_b, i);
        }
    }
}

}  // namespace rararerud_collision::plugin
