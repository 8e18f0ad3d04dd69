/*
 * Turns lidar descriptions into one raycast batch plus the matching list of apparent sensors. For
 * each lidar it resolves the site to a frame, builds a beam provider from the pattern, gathers the
 * colliders its rays must ignore and checks the beam total before the record and provider move
 * into the batch. Bad input raises a compile error through fail, while a broken promise of earlier
 * validation panics. Frames are appended to the list in the shared context, and records refer to
 * them by index.
 */
#include "rararerud_sensors/builder/groups.hpp"

#include "rararerud_sensors/builder/lidar.hpp"
#include "rararerud_sensors/builder/resolve.hpp"
#include "rararerud_sensors/low/batch/raycast.hpp"
#include "rararerud_sensors/low/lidar/pattern.hpp"

#include <rararerud_hl/model/apparent.hpp>
#include <rararerud_sites/model.hpp>
#include <vorrik_utils/error.hpp>
#include <vorrik_utils/format.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace rararerud_sensors::builder {

namespace {

namespace tsd = tarquen_scene_descriptor;
using low::lidar::BeamProvider;

/// The horizontal count the builder's validation already accepted.
std::uint64_t validated_hscan(std::optional<std::uint64_t> hscan, const tsd::sensor::LidarSensor& lidar,
                              std::string_view kind, const char* broken) {
    // Resolves the count again from the same inputs instead of storing it, so an error text here
    // means validation was skipped or disagrees, and the caller's message is used for the panic.
    const auto resolved = resolve_lidar_hscan(hscan, lidar.reportrate, lidar.hz, kind);
    if (!std::holds_alternative<std::uint64_t>(resolved)) vorrik_utils::panic(broken);
    return std::get<std::uint64_t>(resolved);
}

std::unique_ptr<BeamProvider> lidar_beam_provider(const tsd::sensor::LidarSensor& lidar) {
    using Pattern = tsd::sensor::LidarPattern;
    if (const auto* grid = std::get_if<Pattern::Grid>(&lidar.pattern.value)) {
        const std::uint64_t hscan = validated_hscan(grid->hscan, lidar, "grid", "validated lidar grid horizontal samples");
        if (grid->vscan == 0) fail("lidar grid vscan must be greater than zero");
        return std::make_unique<low::lidar::GridBeamProvider>(hscan, grid->vscan, grid->hrange, grid->vrange);
    }
    if (const auto* rings = std::get_if<Pattern::Rings>(&lidar.pattern.value)) {
        // An empty elevation list is a user error and is reported before the horizontal count is
        // resolved, since that step can only panic.
        if (rings->elevations.empty()) fail("lidar rings elevations must be non-empty");
        const std::uint64_t hscan = validated_hscan(rings->hscan, lidar, "rings", "validated lidar rings horizontal samples");
        return std::make_unique<low::lidar::RingsBeamProvider>(rings->elevations, hscan, rings->hrange);
    }
    // Grid and rings have returned by now, so std::get would throw if the variant held anything
    // but the explicit list.
    const auto& listed = std::get<Pattern::Explicit>(lidar.pattern.value);
    if (lidar.reportrate) vorrik_utils::panic("lidar explicit pattern does not support reportrate");
    if (listed.beams.empty()) fail("lidar explicit beams must be non-empty");
    std::vector<low::lidar::Beam> beams;
    beams.reserve(listed.beams.size());
    // Listed beams carry only azimuth and elevation; each one starts at the sensor origin and gets
    // its direction from the two angles.
    for (const auto& [az, el] : listed.beams) beams.push_back({Eigen::Vector3f::Zero(), low::lidar::beam_direction(az, el)});
    return std::make_unique<low::lidar::ExplicitBeamProvider>(std::move(beams));
}

// Collects the colliders a lidar's rays should pass over, as a sorted list without duplicates. A
// site with no attachment has no parent link, so it excludes nothing whatever the mode.
std::vector<std::uint64_t> lidar_excluded_colliders(const rararerud_hl::model::apparent::ApparentModel& apparent,
                                                    const rararerud_sites::model::Site& site,
                                                    tsd::sensor::LidarExclude mode) {
    std::vector<std::uint64_t> out;
    if (mode == tsd::sensor::LidarExclude::None_ || !site.attachment) return out;
    // ParentBody takes the colliders of the attached link alone; the remaining mode also takes
    // those of its descendants.
    out = mode == tsd::sensor::LidarExclude::ParentBody ? link_colliders(apparent, *site.attachment)
                                                        : subtree_colliders(apparent, *site.attachment);
    // std::unique drops only adjacent repeats, so the sort has to come first.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

/// Phase steps × beams per step, checked: the count sizes every scan buffer.
std::uint64_t checked_beam_count(const BeamProvider& provider, const tsd::sensor::LidarSensor& lidar) {
    const std::uint64_t steps = provider.phase_step_count();
    const std::uint64_t per_step = provider.beams_per_phase_step();
    // Both zero checks must precede the limit test, which divides by steps.
    if (steps == 0) vorrik_utils::panic("raycast beam provider phase_step_count must be greater than zero");
    if (per_step == 0) vorrik_utils::panic("raycast beam provider beams_per_phase_step must be greater than zero");
    constexpr std::uint64_t kMax = tsd::sensor::kMaxLidarBeams;
    // Dividing the limit instead of multiplying the counts keeps the test free of overflow. With a
    // limit of 10 and 3 steps, 10 / 3 is 3, so 3 beams per step (9) pass and 4 (12) fail.
    if (steps > kMax || per_step > kMax / steps) {
        fail(fmt::format("lidar {} has more than {} beams", vorrik_utils::format::quoted(lidar.name.value_or("<unnamed>")), kMax));
    }
    // The product cannot wrap any more, so a mismatch means the provider's own numbers disagree:
    // its phase steps would skip or repeat beams.
    if (steps * per_step != provider.len()) {
        vorrik_utils::panic("raycast beam provider phase layout must cover every beam exactly once");
    }
    return steps * per_step;
}

}  // namespace

std::vector<LowerSensorGroup> build_lidar_group(const std::vector<tsd::sensor::LidarSensor>& list, SensorGroupContext& ctx) {
    // No lidars means no group at all, not a group with an empty batch.
    if (list.empty()) return {};
    const auto& apparent = ctx.model.components().get<rararerud_hl::model::apparent::ApparentModel>();
    const auto& sites = ctx.model.components().get<rararerud_sites::model::SiteModel>();
    low::batch::RaycastSensorBatch batch;
    std::vector<apparent::ApparentSensor> sensors;
    for (const auto& lidar : list) {
        // An absent hz is fine; a present one is checked even when the pattern gives hscan
        // directly and never divides by it.
        if (lidar.hz && !(std::isfinite(*lidar.hz) && *lidar.hz > 0.0f)) {
            vorrik_utils::panic("lidar hz must be finite and greater than zero");
        }
        const auto it = sites.names.find(lidar.site);
        if (it == sites.names.end()) fail(fmt::format("invalid lidar site name: {}", lidar.site));
        const auto& site = sites.sites[it->second];
        low::lidar::RaycastSensor record;
        record.hz = lidar.hz;
        record.frame_index = resolve_site_frame(ctx.model, site, ctx.frames);
        auto provider = lidar_beam_provider(lidar);
        record.excluded_colliders = lidar_excluded_colliders(apparent, site, lidar.exclude);
        // The provider is read here while it is still owned locally; push_lidar below takes it
        // away.
        record.beam_count = checked_beam_count(*provider, lidar);
        record.cutoff = lidar.cutoff;
        // The sensor index is the batch size before this lidar is pushed, so the first gets 0.
        // Swapping this with push_lidar would shift the link between apparent sensor and record.
        sensors.push_back({{apparent::ApparentSensorObject::Site, it->second}, lidar.name, ctx.batch_index,
                           batch.sensors.size(), apparent::ApparentSensorKind::Lidar});
        batch.push_lidar(std::move(record), std::move(provider));
    }
    std::vector<LowerSensorGroup> out;
    // All lidars share one group, matching the single ctx.batch_index stored in each apparent
    // sensor.
    out.push_back({std::move(sensors), std::make_unique<low::batch::RaycastSensorBatch>(std::move(batch))});
    return out;
}

}  // namespace rararerud_sensors::builder
