#pragma once

// Scenes written straight into the low-level scene builder, for tests that
// need what the descriptor road does not give (runtime shape bounds, chosen
// link and collider indices), with the user-facing link tree kept alongside:
// one apparent link per low-level link, one geometry per collider.

#include <rararerud_hl/model/apparent.hpp>

#include <rararerud_core/model/scene_builder.hpp>

#include <Eigen/Geometry>

#include <cstdint>
#include <optional>
#include <string>

namespace rararerud_hl::testing {

struct LowScene {
    rararerud_core::model::scene_builder::LowPhySceneBuilder builder;
    model::apparent::ApparentModel links;

    explicit LowScene(std::uint64_t up_axis = 2) : builder(up_axis) { links.links.emplace_back().name = "world"; }

    /// Unit mass and unit moments about the link's origin.
    static tarquen_math::spatial::spatial_inertia::RigidBodyInertia unit_inertia() {
        return {tarquen_math::spatial::symmetric::SymmetricMatrix3::from_matrix(Eigen::Matrix3f::Identity()), 1.0f,
                Eigen::Vector3f::Zero()};
    }

    /// Adds the link `desc` and its apparent link named `name`; returns the link index.
    std::uint64_t add_link(const rararerud_core::model::scene_builder::LowLinkDesc& desc, const std::string& name) {
        const std::uint64_t link = builder.add_link(desc);
        links.links.emplace_back().parent = desc.parent;
        links.links.back().name = name;
        return link;
    }

    std::uint64_t add_mocap(const Eigen::Vector3f& position,
                            const Eigen::Quaternionf& rotation = Eigen::Quaternionf::Identity()) {
        return builder.add_mocap(tarquen_math::spatial::transform::PluckerTransform::from_pose(rotation, position));
    }

    /// Adds the collider `c` and its geometry; returns the collider index.
    std::uint64_t add_collider(const rararerud_core::model::collider::Collider& c) {
        using rararerud_core::model::collider::ColliderParent;
        builder.add_collider(c);
        const std::uint64_t index = links.low_collider_owner.size();
        const std::optional<std::uint64_t> link =
            c.parent.kind == ColliderParent::Kind::Link ? std::optional(c.parent.index) : std::nullopt;
        links.geometries.push_back({{}, link});
        links.geom_low_maps.push_back({true, index, 1, 0});
        if (link) links.links[*link].geoms.push_back(links.geometries.size() - 1);
        links.low_collider_owner.push_back(links.geometries.size() - 1);
        return index;
    }
};

}  // namespace rararerud_hl::testing
