/*
 * Converts parsed MJCF sites and Gaussian splats into their scene descriptor forms, field by
 * field, with defaults for absent attributes. The two functions share no state; both send the
 * position through position_of and the five alternative orientation spellings through
 * OrientationCompiler, along with the compile options and a label for the element kind.
 */
#include "mjcf2tsd/body.hpp"

#include <common_compiler/error.hpp>

#include <fmt/format.h>

#include <algorithm>

namespace mjcf2tsd {

using common_compiler::LoadError;

tsd::multibody::site::Site compile_site(const mjcf::Site& site, const CompileOptions& options) {
    using tsd::multibody::site::SiteShape;
    tsd::multibody::site::Site out;
    out.rgba = checked_color(site.rgba.value_or(std::array{0.5F, 0.5F, 0.5F, 1.0F})).rgba;
    // These defaults also fill the tail of a short size: size="0.1" becomes {0.1, 0.005, 0.005}.
    out.size = {0.005F, 0.005F, 0.005F};
    if (site.size) {
        // Must run before the copy, which writes into three slots and has no bound of its own.
        if (site.size->size() > 3) {
            throw LoadError::compile(fmt::format("site size has more than three numbers: {}", site.info));
        }
        std::copy(site.size->begin(), site.size->end(), out.size.begin());
    }
    out.name = site.name;
    out.position = position_of(site.pos);
    out.orientation =
        OrientationCompiler::compile({site.quat, site.euler, site.axisangle, site.xyaxes, site.zaxis}, options, "site");
    static constexpr std::array kShapes{SiteShape::Sphere, SiteShape::Capsule, SiteShape::Cylinder, SiteShape::Box};
    // The enum's numeric value indexes the table, so kShapes has to keep the order of
    // mjcf::SiteType; at() throws on a value past the fourth entry.
    out.shape = kShapes.at(static_cast<std::size_t>(site.type.value_or(mjcf::SiteType::Sphere)));
    out.group = site.group.value_or(0);
    out.material = site.material;
    out.from_to = site.fromto;
    return out;
}

tsd::visual::GaussianSplat compile_gaussian_splat(const mjcf::GaussianSplat& splat, const CompileOptions& options) {
    tsd::visual::GaussianSplat out;
    out.name = splat.name;
    out.asset = splat.asset;
    out.position = position_of(splat.pos);
    out.orientation = OrientationCompiler::compile({splat.quat, splat.euler, splat.axisangle, splat.xyaxes, splat.zaxis},
                                                   options, "gsplat");
    const auto scale = splat.scale.value_or(std::array{1.0F, 1.0F, 1.0F});
    out.scale = Eigen::Vector3f(scale[0], scale[1], scale[2]);
    out.opacity = splat.opacity.value_or(1.0F);
    out.splat_scale = splat.splatscale.value_or(1.0F);
    out.group = splat.group.value_or(0);
    return out;
}

}  // namespace mjcf2tsd
