/*
 * Computes the world pose of each link from the poses relative to its parent, and turns
 * quaternions into rotation matrices.
 */
#include "rararerud_hl/compute.hpp"

#include <vorrik_utils/check.hpp>

namespace rararerud_hl::compute {

Eigen::Matrix3f quaternion_matrix(const Eigen::Quaternionf& q) {
    const float x = q.x(), y = q.y(), z = q.z(), w = q.w();
    Eigen::Matrix3f r;
    // The quaternion is not normalised: its squared length scales the matrix, so w = 2 with x, y
    // and z zero gives 4 times the identity.
    r << w * w + x * x - y * y - z * z, 2 * (x * y - w * z), 2 * (x * z + w * y), 2 * (x * y + w * z),
        w * w - x * x + y * y - z * z, 2 * (y * z - w * x), 2 * (x * z - w * y), 2 * (y * z + w * x),
        w * w - x * x - y * y + z * z;
    return r;
}

std::vector<model::link::Pose> compute_link_poses(const model::apparent::ApparentModel& model) {
    std::vector<model::link::Pose> poses;
    poses.reserve(model.links.size());
    for (std::size_t i = 0; i < model.links.size(); ++i) {
        const auto& link = model.links[i];
        const model::link::Pose local{link.local_rotation, link.local_translation};
        if (!link.parent) {
            poses.push_back(local);
            continue;
        }
        // Only links already visited are in the list, so a parent must have a lower index than its
        // children.
        poses.push_back(vorrik_utils::check::at(poses, *link.parent).compose(local));
    }
    return poses;
}

}  // namespace rararerud_hl::compute
