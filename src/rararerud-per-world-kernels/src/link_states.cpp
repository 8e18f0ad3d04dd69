/*
 * Packs values of selected links in one world into a single float row. `resolve_link_indices`
 * turns an optional request into a list of valid indices, and `write_link_records` walks such a
 * list in order, writing one record of `record_width` floats per link. Quaternions are written x,
 * y, z, w. Records with both velocities put linear before angular, the reverse of the pair that
 * `get_vel` returns.
 */
#include "rararerud_per_world_kernels/link_states.hpp"

#include "put_floats.hpp"

#include <vorrik_utils/check.hpp>

#include <fmt/format.h>

namespace rararerud_py::kernels {

using rararerud_hl::model::viewer::LinkView;

// No list means every link, so three links give 0, 1, 2, while a list that is present but empty
// selects none. A given list keeps its order and duplicates, so records line up with the request.
// The first index out of range throws.
std::vector<std::uint64_t> resolve_link_indices(std::size_t num_links,
                                                const std::optional<std::vector<std::uint64_t>>& indices) {
    if (!indices) {
        std::vector<std::uint64_t> all(num_links);
        for (std::size_t i = 0; i < num_links; ++i) all[i] = i;
        return all;
    }
    for (const std::uint64_t index : *indices) {
        if (index >= num_links) {
            throw LinkIndexOutOfRange(fmt::format("link index {} is out of range (num_links = {})", index, num_links));
        }
    }
    return *indices;
}

namespace {

void put_link_pose(float* out, const LinkView& link, const rararerud_core::data::InstanceState& world) {
    const auto pose = link.get_pose(world);
    put_pose(out, pose.translation, pose.rotation);
}

void put_rotation(float* out, const LinkView& link, const rararerud_core::data::InstanceState& world) {
    // The transform holds E (world to link); the record is R = Eᵀ row by row.
    const Eigen::Matrix3f& e = link.get_transform(world).rotation;
    for (int i = 0; i < 3; ++i) {
        // Swapping the indices does the transpose: out[1], row 0 and column 1 of R, is e(1, 0).
        for (int j = 0; j < 3; ++j) out[3 * i + j] = e(j, i);
    }
}

}  // namespace

void write_link_records(LinkRecord record, const rararerud_hl::model::viewer::SceneTreeViewer& viewer,
                        std::span<const std::uint64_t> links, const rararerud_core::data::InstanceState& world,
                        std::span<float> row) {
    const std::size_t width = record_width(record);
    // Guarantees that `out` stays inside the row for every link; two links with records of 13
    // floats need exactly 26.
    vorrik_utils::check::eq(row.size(), links.size() * width);
    float* out = row.data();
    for (const std::uint64_t index : links) {
        const LinkView link = viewer.link(index);
        switch (record) {
            case LinkRecord::Pose: put_link_pose(out, link, world); break;
            case LinkRecord::RotationMat: put_rotation(out, link, world); break;
            case LinkRecord::Position: put3(out, link.get_transform(world).translation); break;
            case LinkRecord::Rotation: {
                const auto q = link.get_pose(world).rotation;
                out[0] = q.x();
                out[1] = q.y();
                out[2] = q.z();
                out[3] = q.w();
                break;
            }
            // `get_vel` returns the angular part first, so `second` is the linear velocity.
            case LinkRecord::LinearVel: put3(out, link.get_vel(world).second); break;
            case LinkRecord::AngularVel: put3(out, link.get_vel(world).first); break;
            case LinkRecord::Velocity: {
                const auto [angular, linear] = link.get_vel(world);
                put3(out, linear);
                put3(out + 3, angular);
                break;
            }
            // Thirteen floats: the pose in 0 to 6, linear velocity in 7 to 9, angular velocity in
            // 10 to 12.
            case LinkRecord::State: {
                put_link_pose(out, link, world);
                const auto [angular, linear] = link.get_vel(world);
                put3(out + 7, linear);
                put3(out + 10, angular);
                break;
            }
        }
        // The step is the record's width, whatever the case wrote, so the record at list position
        // i starts at i * width.
        out += width;
    }
}

}  // namespace rararerud_py::kernels
