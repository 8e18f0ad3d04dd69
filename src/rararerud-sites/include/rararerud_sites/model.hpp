#pragma once

// Named frames fixed to links or to the world, and their evaluation on a
// world's state.

#include <rararerud_hl/model/viewer.hpp>
#include <tarquen_scene_descriptor/multibody/site.hpp>

#include <Eigen/Core>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace rararerud_sites::model {

struct Site {
    /// The apparent link the site is fixed to; none for a world site.
    std::optional<std::uint64_t> attachment;
    tarquen_scene_descriptor::multibody::site::Site descriptor;
    /// The descriptor's orientation as a matrix, relative to the link (or world).
    Eigen::Matrix3f local_rotation = Eigen::Matrix3f::Identity();

    Site(std::optional<std::uint64_t> attachment, tarquen_scene_descriptor::multibody::site::Site descriptor);
};

/// Every site of the scene: world sites, then each link's in link order (a model component).
struct SiteModel {
    static constexpr std::string_view kTypeName = "rararerud_sites::model::SiteModel";

    std::vector<Site> sites;
    /// A later site of the same name wins.
    std::unordered_map<std::string, std::size_t> names;
};

/// One site on a world's state.
class SiteView {
public:
    SiteView(const Site& site, const rararerud_hl::model::viewer::SceneTreeViewer& viewer)
        : site_(&site), viewer_(&viewer) {}

    /// World rotation and position.
    std::pair<Eigen::Matrix3f, Eigen::Vector3f> get_world_transform(const rararerud_core::data::InstanceState& state) const;
    /// The DOFs that move the site: its link's, then each ancestor's up to the root.
    std::vector<std::uint64_t> dof_vel_indices() const;
    /// 6 × N, column by column: angular rows, then the site point's linear velocity per unit DOF velocity.
    std::vector<float> get_jacobian(const rararerud_core::data::InstanceState& state) const;

private:
    const Site* site_;
    const rararerud_hl::model::viewer::SceneTreeViewer* viewer_;
};

}  // namespace rararerud_sites::model
