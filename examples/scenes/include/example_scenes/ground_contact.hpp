#pragma once

// The humanoid-like tree with capsule colliders on its links over a ground
// plane, with the broad phase and contact handling installed: the scene of
// the demo and of the contact benchmark.

#include "example_scenes/articulated.hpp"
#include "example_scenes/default_options.hpp"

#include "rararerud_broadphase/impls/builder.hpp"
#include "rararerud_collision/builder.hpp"
#include "rararerud_collision/low/model.hpp"
#include "rararerud_core/model/hfield.hpp"
#include "vorrik_utils/asset.hpp"

#include <Eigen/Geometry>

#include <cstdint>
#include <string>

namespace example_scenes {

/// A stiff, well damped contact force spring with friction 0.9 and condim 3.
inline rc::model::collider::PhysMaterial ground_material() {
    rc::model::collider::PhysMaterial m;
    m.contact_model = rc::model::constraint::ConstraintForceModel{
        rc::model::constraint::ConstraintForceModel::ForceSpring{{2e5f, 5000.0f}}};
    m.force_mix = 1.0f;
    m.friction = {0.9f, 0.0f, 0.0f};
    m.condim = 3;
    return m;
}

/// Whether body colliders touch the ground only or each other too.
enum class BodiesTouch : std::uint8_t { GroundOnly, Each };

/// Adds colliders to a scene under construction and keeps the link tree the
/// broad phase reads (one apparent link per link, one geometry per collider).
class ColliderSet {
public:
    explicit ColliderSet(LowPhySceneBuilder& builder, BodiesTouch touch = BodiesTouch::GroundOnly)
        : builder_(builder), touch_(touch) {
        material_ = builder_.add_phys_material(ground_material());
    }

    /// A collider on `link`.
    void add(std::uint64_t link, rc::model::collider::Shape shape, const Eigen::Vector3f& at,
             const Eigen::Quaternionf& rotation = Eigen::Quaternionf::Identity()) {
        rc::model::collider::Collider c;
        c.parent = rc::model::collider::ColliderParent::link(link);
        c.shape = shape;
        c.material_index = material_;
        const std::uint32_t body_affinity = touch_ == BodiesTouch::Each ? 3 : 1;
        c.mask = link == 0 ? std::array<std::uint32_t, 2>{1, 2} : std::array<std::uint32_t, 2>{2, body_affinity};
        c.translation = at;
        c.rotation = rotation;
        builder_.add_collider(c);
        const std::uint64_t index = links_.low_collider_owner.size();
        links_.geometries.push_back({{}, link});
        links_.geom_low_maps.push_back({true, index, 1, 0});
        links_.low_collider_owner.push_back(links_.geometries.size() - 1);
        geometry_links_.push_back(link);
    }

    /// The link tree of `model`'s scene with the colliders' geometries.
    rararerud_hl::model::apparent::ApparentModel links(const rc::model::Model& model) const {
        auto out = links_;
        const auto& scene = model.components().get<rc::model::scene::LowPhyScene>();
        for (std::uint64_t l = 0; l < scene.links.size(); ++l) {
            out.links.emplace_back().parent = scene.links[l].parent;
            out.links.back().name = "link" + std::to_string(l);
        }
        for (std::uint64_t g = 0; g < geometry_links_.size(); ++g) out.links[geometry_links_[g]].geoms.push_back(g);
        return out;
    }

private:
    LowPhySceneBuilder& builder_;
    BodiesTouch touch_;
    std::uint64_t material_ = 0;
    rararerud_hl::model::apparent::ApparentModel links_;
    std::vector<std::uint64_t> geometry_links_;
};

/// The broad phase and contact handling for a model built from a scene with `colliders`.
inline void install_contacts(rc::model::Model& model, const ColliderSet& colliders) {
    model.add_module(vorrik_utils::asset::AssetSet<rc::model::hfield::HField>{});
    rararerud_broadphase::impls::builder::BroadPhaseSceneOptions broad;
    const auto links = colliders.links(model);
    broad.links = &links;
    rararerud_broadphase::impls::builder::install_broad_phase(model, broad);
    rararerud_collision::builder::install_contact_handling(model, {});
}

/// The humanoid-like tree standing over a ground plane, its links clad in
/// capsules (the feet run along x).
inline rc::model::Model humanoid_on_ground(const HumanoidJoints& joints) {
    LowPhySceneBuilder builder = humanoid_tree(joints);
    ColliderSet colliders(builder);
    using Shape = rc::model::collider::Shape;
    const auto capsule = [](float half_height, float radius) { return Shape{Shape::Capsule{half_height, radius}}; };
    colliders.add(0, Shape{Shape::InfinitePlane{}}, Eigen::Vector3f::Zero());
    // Links in the order humanoid_tree adds them.
    constexpr std::uint64_t pelvis = 2, torso = 3;
    colliders.add(pelvis, capsule(0.02f, 0.12f), Eigen::Vector3f::Zero());
    colliders.add(torso, capsule(0.15f, 0.12f), {0, 0, 0.25f});
    for (const std::uint64_t arm : {4u, 6u}) {
        colliders.add(arm, capsule(0.1f, 0.04f), {0, 0, -0.15f});
        colliders.add(arm + 1, capsule(0.1f, 0.035f), {0, 0, -0.15f});
    }
    const Eigen::Quaternionf along_x(Eigen::AngleAxisf(1.5707964f, Eigen::Vector3f::UnitY()));
    for (const std::uint64_t hip : {8u, 11u}) {
        colliders.add(hip, capsule(0.15f, 0.06f), {0, 0, -0.2f});
        colliders.add(hip + 1, capsule(0.15f, 0.05f), {0, 0, -0.2f});
        colliders.add(hip + 2, capsule(0.06f, 0.03f), {0.05f, 0, -0.04f}, along_x);
    }
    rc::model::Model model = make_model(std::move(builder), compiled_default_options());
    install_contacts(model, colliders);
    return model;
}

}  // namespace example_scenes
