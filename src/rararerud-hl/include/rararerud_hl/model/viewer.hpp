#pragma once

// Views of a compiled model in the scene's own terms: links, joints,
// geometries and bodies read and written on one world's state.

#include "rararerud_hl/model/apparent.hpp"
#include "rararerud_hl/model/link.hpp"

#include <rararerud_core/data/instance_state.hpp>
#include <rararerud_core/model/model.hpp>
#include <rararerud_core/model/scene.hpp>
#include <tarquen_math/spatial/transform.hpp>
#include <vorrik_utils/error.hpp>
#include <vorrik_utils/mem/object.hpp>

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rararerud_hl::model::views {
class GeometryView;
}

namespace rararerud_hl::model::viewer {

using tarquen_math::spatial::transform::PluckerTransform;
using link::Pose;

using apparent::LookupError;

/// The unit quaternion of the world rotation Eᵀ of a transform's E.
Eigen::Quaternionf quaternion_of(const Eigen::Matrix3f& e);

/// The pose (rotation Eᵀ, position r) of a transform.
Pose pose_of(const PluckerTransform& transform);

/// An apparent link's transform from the low-level transforms (one per low
/// link, then one per mocap body), the offset applied after the low one.
PluckerTransform get_transform_from_low(const rararerud_core::model::scene::LowPhyScene& scene,
                                        const link::LowLinkMap& map, std::span<const PluckerTransform> transforms);

class SceneTreeViewer;

/// One apparent link on a world's state.
class LinkView {
public:
    LinkView(const SceneTreeViewer& viewer, std::size_t index);

    std::size_t index() const { return index_; }
    const link::ApparentLink& link() const { return *link_; }
    const link::LowLinkMap& low_map() const { return *map_; }
    /// The low-level link that carries the link's frame; none for a mocap link.
    std::optional<std::uint64_t> last_low_link() const;

    PluckerTransform get_transform(const rararerud_core::data::InstanceState& state) const;
    Pose get_pose(const rararerud_core::data::InstanceState& state) const;
    /// The link's rotation at its centre of mass (the world's own inertias when it has them).
    Pose get_com_pose(const rararerud_core::data::InstanceState& state) const;
    /// Angular, then linear velocity of the link's origin, world axes; zero for a mocap link.
    std::pair<Eigen::Vector3f, Eigen::Vector3f> get_vel(const rararerud_core::data::InstanceState& state) const;
    /// A mocap link's world pose; any other link is a broken invariant.
    void set_pose_unchecked(rararerud_core::data::InstanceState& state, const Pose& pose) const;
    /// A force for the next step, in the link's axes (`local`) or world
    /// axes, through `point` of the link's frame or its origin; none on a mocap link.
    void add_external_force(rararerud_core::data::InstanceState& state, const Eigen::Vector3f& force,
                            const std::optional<Eigen::Vector3f>& point, bool local) const;

    // Per-world mass properties; false (nothing changed) for values that are
    // not valid and for links that do not move on their own.
    bool override_mass(rararerud_core::data::InstanceState& state, float mass) const;
    bool override_center_of_mass(rararerud_core::data::InstanceState& state, const Eigen::Vector3f& center) const;
    /// Tensor about the centre of mass: Ixx, Iyy, Izz, Ixy, Ixz, Iyz.
    bool override_inertia(rararerud_core::data::InstanceState& state, const std::array<float, 6>& tensor) const;
    bool override_principal_inertia(rararerud_core::data::InstanceState& state, const Eigen::Vector3f& moments,
                                    const Eigen::Quaternionf& rotation) const;
    bool override_mass_properties(rararerud_core::data::InstanceState& state, std::optional<float> mass,
                                  const std::optional<Eigen::Vector3f>& center,
                                  const std::optional<std::array<float, 6>>& tensor) const;

private:
    const SceneTreeViewer* viewer_;
    const link::ApparentLink* link_;
    const link::LowLinkMap* map_;
    std::size_t index_;
};

/// The links below a link, depth first, each before its children.
class DescendentLinksIter {
public:
    DescendentLinksIter(const SceneTreeViewer& viewer, std::size_t start);
    std::optional<LinkView> next();

private:
    const SceneTreeViewer* viewer_;
    std::size_t start_;
    std::size_t current_;
    std::size_t child_ = 0;
};

/// The low-level scene and the apparent model of a compiled model, borrowed.
class SceneTreeViewer {
public:
    explicit SceneTreeViewer(const rararerud_core::model::Model& model);

    const rararerud_core::model::Model& model() const { return *model_; }
    const rararerud_core::model::scene::LowPhyScene& scene() const { return *scene_; }
    const apparent::ApparentModel& apparent() const { return *apparent_; }

    LinkView link(std::size_t index) const { return LinkView(*this, index); }
    /// The link's view, or none for an index this model has no link at
    /// (one kept from a model that was since replaced).
    std::optional<LinkView> find_link(std::size_t index) const;
    /// "failed to get link by name:{}" (`LookupError`) for an unknown name.
    LinkView get_link_by_name(std::string_view name) const;
    /// "missing geom :{}" (`LookupError`) for an unknown name.
    views::GeometryView get_geom_by_name(std::string_view name) const;
    DescendentLinksIter descendants(std::size_t link) const { return DescendentLinksIter(*this, link); }

private:
    const rararerud_core::model::Model* model_;
    const rararerud_core::model::scene::LowPhyScene* scene_;
    const apparent::ApparentModel* apparent_;
};

}  // namespace rararerud_hl::model::viewer
