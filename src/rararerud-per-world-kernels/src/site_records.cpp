/*
 * Writes one site's values for one world into a float row the caller supplies. One function stores
 * a record taken from the site's world transform; the other builds a 6 by k Jacobian from the
 * world's table of DOF axes. Both take the world by const reference and put their results only in
 * the row.
 */
#include "rararerud_per_world_kernels/site_records.hpp"

#include <rararerud_core/pipeline/forward.hpp>
#include <rararerud_hl/model/viewer.hpp>
#include <vorrik_utils/check.hpp>

namespace rararerud_py::kernels {

void write_site_record(SiteRecord record, const rararerud_sites::model::SiteView& site,
                       const rararerud_core::data::InstanceState& world, std::span<float> row) {
    const auto [r, t] = site.get_world_transform(world);
    switch (record) {
        case SiteRecord::RotationMat:
            for (int i = 0; i < 3; ++i) {
                for (int j = 0; j < 3; ++j) row[3 * i + j] = r(i, j);
            }
            // Returns instead of breaking: the nine entries fill slots 0 to 8, and the shared tail
            // below would overwrite the first three with the position.
            return;
        case SiteRecord::Pose: {
            // The link pose's quaternion convention: from E = Rᵀ.
            const Eigen::Quaternionf q = rararerud_hl::model::viewer::quaternion_of(r.transpose());
            // Stored as x, y, z, w after the position; the break then lets the tail fill slots 0
            // to 2.
            row[3] = q.x();
            row[4] = q.y();
            row[5] = q.z();
            row[6] = q.w();
            break;
        }
        case SiteRecord::Position: break;
    }
    row[0] = t.x();
    row[1] = t.y();
    row[2] = t.z();
}

void write_site_jacobian(const rararerud_sites::model::SiteView& site, std::span<const std::uint64_t> dofs,
                         const rararerud_core::data::InstanceState& world, std::span<float> row) {
    const std::size_t k = dofs.size();
    vorrik_utils::check::eq(row.size(), 6 * k);
    if (k == 0) return;
    const Eigen::Vector3f p = site.get_world_transform(world).second;
    const auto& axes = world.components.get<rararerud_core::pipeline::forward::DofWorldAxes>().axes;
    for (std::size_t c = 0; c < k; ++c) {
        const std::size_t at = 6 * dofs[c];
        vorrik_utils::check::that(at + 6 <= axes.size(), "DOF world axis within the table");
        const Eigen::Vector3f w(axes[at], axes[at + 1], axes[at + 2]);
        // The table's linear part refers to the world origin, and w × p moves it to the site. With
        // w = (0, 0, 1), p = (1, 0, 0) and no linear part, v = (0, 1, 0).
        const Eigen::Vector3f v = Eigen::Vector3f(axes[at + 3], axes[at + 4], axes[at + 5]) + w.cross(p);
        for (int i = 0; i < 3; ++i) {
            // Row-major, angular rows first. With k = 2, the second DOF's linear x lands at 3 · 2
            // + 1 = 7.
            row[i * k + c] = w[i];
            row[(i + 3) * k + c] = v[i];
        }
    }
}

}  // namespace rararerud_py::kernels
