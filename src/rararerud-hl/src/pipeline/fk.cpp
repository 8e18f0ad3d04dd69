/*
 * Fills one transform per apparent link from the low-link transforms, using the same mapping as
 * the link views.
 */
#include "rararerud_hl/pipeline/fk.hpp"

#include "rararerud_hl/model/viewer.hpp"

#include <vorrik_utils/check.hpp>

#include <algorithm>

namespace rararerud_hl::pipeline::fk {

void compute_link_transforms_from_low(const rararerud_core::model::Model& model,
                                      std::span<const tarquen_math::spatial::transform::PluckerTransform> low_transforms,
                                      std::span<tarquen_math::spatial::transform::PluckerTransform> out) {
    const model::viewer::SceneTreeViewer viewer(model);
    const auto& apparent = viewer.apparent();
    // The shorter table sets the limit, so no link is read without its map.
    const std::size_t count = std::min(apparent.links.size(), apparent.link_low_maps.size());
    for (std::size_t i = 0; i < count; ++i) {
        // `out` needs at least `count` entries; any beyond that stay untouched.
        vorrik_utils::check::at(out, i) =
            model::viewer::get_transform_from_low(viewer.scene(), apparent.link_low_maps[i], low_transforms);
    }
}

}  // namespace rararerud_hl::pipeline::fk
