/*
 * Checks the visual settings of a model and defines how two of them are merged. Validation throws
 * an invalid-model ParseError at the first broken rule, quoting the location of the subsection
 * concerned. Merging either replaces the receiver's settings or keeps them, depending on the
 * strategy, but the light probes of both sides are joined in either case.
 */
#include "mjcf/model/visual.hpp"

#include "mjcf/error.hpp"

#include <fmt/format.h>

#include <iterator>

namespace mjcf {
namespace {

void refuse_unless(bool holds, std::string_view rule, const std::string& location) {
    if (!holds) throw ParseError::invalid_model(fmt::format("{} {}", rule, location));
}

}  // namespace

// Comparisons are written so that NaN breaks the rule it stands in.
void Visual::validate() const {
    refuse_unless(global.fovy > 0.0F, "visual global fovy should be positive", global.info);
    // The upper bound holds for perspective only: a fovy of 200 passes when orthographic is set.
    refuse_unless(global.orthographic || global.fovy < 180.0F,
                  "perspective visual global fovy should be less than 180", global.info);
    refuse_unless(quality.dir_shadow_size != 0U, "visual quality shadowsize should be positive", quality.info);
    refuse_unless(quality.point_shadow_size != 0U, "visual quality pointshadowsize should be positive", quality.info);
    refuse_unless(map.z_near > 0.0F, "visual map znear should be positive", map.info);
    // With znear already known to be positive, this makes zfar positive as well. Equal planes are
    // refused.
    refuse_unless(map.z_far > map.z_near, "visual map zfar should be greater than znear", map.info);
    validate_rgba("fog", rgba.fog, rgba.info);
    if (rgba.haze) validate_rgba("haze", *rgba.haze, rgba.info);
    validate_rgba("joint", rgba.joint, rgba.info);
    validate_rgba("bv", rgba.bv, rgba.info);
    validate_rgba("contactforce", rgba.contact_force, rgba.info);
}

// Both ends of the interval are accepted, and alpha is held to the same range as the colours.
void validate_rgba(std::string_view name, const std::array<float, 4>& color, const std::string& location) {
    for (const float component : color)
        if (!(component >= 0.0F && component <= 1.0F))
            throw ParseError::invalid_model(fmt::format("visual rgba {} should be in [0, 1] {}", name, location));
}

}  // namespace mjcf

namespace vorrik_utils::merge {

void Merge<mjcf::Visual>::merge(mjcf::Visual& receiver, mjcf::Visual&& incoming, MergeStrategy strategy) {
    // Thrown whatever the two sides contain, and before the receiver is touched.
    if (strategy == MergeStrategy::NoConflict)
        throw MergeError("Conflict found during merge_no_conflict for field head_light");
    const bool overwrite = strategy == MergeStrategy::Overwrite;
    // Under any other remaining strategy the receiver's values stay and the incoming ones are
    // dropped.
    if (overwrite) {
        receiver.head_light = std::move(incoming.head_light);
        receiver.global = std::move(incoming.global);
        receiver.quality = std::move(incoming.quality);
        receiver.map = std::move(incoming.map);
        receiver.rgba = std::move(incoming.rgba);
    }
    // Appended and not replaced, even under Overwrite. The receiver's probes keep their places at
    // the front and the incoming ones follow in their own order.
    receiver.probes.insert(receiver.probes.end(), std::make_move_iterator(incoming.probes.begin()),
                           std::make_move_iterator(incoming.probes.end()));
    if (overwrite) {
        receiver.ssao = incoming.ssao;
        receiver.ssgi = incoming.ssgi;
        receiver.tonemapping = incoming.tonemapping;
        receiver.info = std::move(incoming.info);
    }
}

}  // namespace vorrik_utils::merge
