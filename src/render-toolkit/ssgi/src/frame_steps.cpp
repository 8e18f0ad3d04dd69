/*
 * Plans one frame of screen-space global illumination as a flat list of steps, without touching
 * the GPU. The depth pyramid, surface tags and prepared radiance come first, then the mirror,
 * glossy and indirect sections, then the upsample. The sections reuse the same counters, lists and
 * temp texture, so they must run one after another and not be interleaved. The settings decide
 * only whether the glossy and indirect bilateral pairs run and which parameter records they use.
 */
#include <render_toolkit/ssgi/frame_steps.hpp>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace render_toolkit::ssgi {
namespace {

using G = SsgiBindGroup;
using P = SsgiPipeline;

// Rounds up so that a partly covered group is still dispatched: 1080 over 8 gives 135, 1081 gives
// 136. b must not be zero, and a + b - 1 must fit in 32 bits.
constexpr std::uint32_t ceil_div(std::uint32_t a, std::uint32_t b) noexcept { return (a + b - 1) / b; }

struct Section {
    P compaction, trace, spatial, temporal, bilateral;
    G spatial_group, temporal_group, bilateral_first, bilateral_second;
    std::string_view trace_label;
};

constexpr Section kMirror{P::mirror_compaction, P::mirror_reflection_trace, P::mirror_spatial, P::mirror_temporal, P::mirror_bilateral,
                          G::ssr_spatial,       G::ssr_temporal,           G::ssr_denoise1,   G::ssr_denoise2,     "ssr"};
constexpr Section kGlossy{P::glossy_compaction, P::glossy_reflection_trace, P::glossy_spatial, P::glossy_temporal, P::glossy_bilateral,
                          G::ssr_spatial,       G::ssr_temporal,            G::ssr_denoise1,   G::ssr_denoise2,     "ssr"};
constexpr Section kIndirect{P::indirect_compaction, P::indirect_trace, P::indirect_spatial, P::indirect_temporal, P::indirect_bilateral,
                            G::indirect_spatial,    G::temporal,       G::denoise1,         G::denoise2,          "ssid"};

}  // namespace

// Gives the first of two neighbouring records: offset 1 gives 0, 2 gives 2, and 3 or more gives 4,
// so the pairs stay within records 0 to 5. Offset 0 would wrap around to a huge index, which is
// why callers test for it first.
std::uint32_t bilateral_pair_record(std::uint32_t offset) noexcept { return 2 * std::min(offset, 3u) - 2; }

void ssgi_frame_steps(const ScreenSpaceGlobalIllumination& settings, const Size2& viewport, const Size2& pyramid,
                      std::vector<SsgiStep>& steps) {
    steps.clear();
    const std::uint32_t gx = ceil_div(viewport.x(), 8), gy = ceil_div(viewport.y(), 8);
    const auto compute = [&](std::string_view label, P pipeline, G group, SsgiDispatch dispatch, std::uint32_t x = 1, std::uint32_t y = 1) {
        steps.push_back({SsgiStepKind::compute, label, pipeline, group, std::nullopt, dispatch, x, y});
    };
    const auto bilateral = [&](P pipeline, G group, std::uint32_t record) {
        steps.push_back({SsgiStepKind::compute, "denoise_bilateral", pipeline, group, record, SsgiDispatch::tiles});
    };
    const auto copy = [&](SsgiTexture source, SsgiTexture target) {
        SsgiStep step;
        step.kind = SsgiStepKind::copy;
        step.source = source;
        step.target = target;
        steps.push_back(step);
    };
    const auto trace_and_filter = [&](const Section& s) {
        SsgiStep clear;
        clear.kind = SsgiStepKind::clear_counters;
        steps.push_back(clear);
        compute("tile_compact", s.compaction, G::tile_compact, SsgiDispatch::direct, gx, gy);
        compute("prepare_indirect_args", P::indirect_arguments, G::prepare_indirect_args, SsgiDispatch::direct);
        // The label also selects the bind group, so changing "ssid" in kIndirect without changing
        // this comparison would bind the ssr group to the indirect trace.
        compute(s.trace_label, s.trace, s.trace_label == "ssid" ? G::ssid : G::ssr, SsgiDispatch::rays);
        compute("denoise_spatial", s.spatial, s.spatial_group, SsgiDispatch::tiles);
        compute("denoise_temporal", s.temporal, s.temporal_group, SsgiDispatch::tiles);
    };

    compute("ssgi_hi_z_depth", P::depth_pyramid, G::hi_z, SsgiDispatch::direct, ceil_div(pyramid.x(), 16), ceil_div(pyramid.y(), 16));
    // Reads mip 4 of the pyramid, so it has to follow the pass that writes it.
    compute("ssgi_hi_z_depth", P::depth_pyramid_additional, G::hi_z_additional, SsgiDispatch::direct, ceil_div(pyramid.x(), 128),
            ceil_div(pyramid.y(), 128));
    compute("surface_tags", P::surface_tags, G::surface_tags, SsgiDispatch::direct, gx, gy);
    compute("prepare", P::prepare, G::prepare, SsgiDispatch::direct, gx, gy);

    // Mirrors keep their narrow pair whatever the settings.
    trace_and_filter(kMirror);
    // Records 6 and 7 lie beyond the 0 to 5 that bilateral_pair_record can return, so no setting
    // reaches them.
    bilateral(kMirror.bilateral, kMirror.bilateral_first, 6);
    bilateral(kMirror.bilateral, kMirror.bilateral_second, 7);

    trace_and_filter(kGlossy);
    // The history is taken after the glossy temporal pass but before its bilateral pair, so that
    // pair's blur is not fed back and widened frame after frame. The mirror pair has already run
    // and is part of the copy.
    copy(SsgiTexture::reflection, SsgiTexture::prev_reflection);
    if (settings.r_denoise_offset > 0) {
        const std::uint32_t first = bilateral_pair_record(settings.r_denoise_offset);
        bilateral(kGlossy.bilateral, kGlossy.bilateral_first, first);
        bilateral(kGlossy.bilateral, kGlossy.bilateral_second, first + 1);
    }

    trace_and_filter(kIndirect);
    copy(SsgiTexture::radiance, SsgiTexture::prev_indirect);
    if (settings.gi_denoise_offset > 0) {
        const std::uint32_t first = bilateral_pair_record(settings.gi_denoise_offset);
        bilateral(kIndirect.bilateral, kIndirect.bilateral_first, first);
        bilateral(kIndirect.bilateral, kIndirect.bilateral_second, first + 1);
    }

    compute("upsample", P::upsample, G::upsample, SsgiDispatch::direct, gx, gy);
}

// Throws std::logic_error when fewer than 8 offsets exist, even if the wanted record is among
// them, because the plan uses records up to 7.
std::uint32_t denoise_record_offset(std::span<const std::uint32_t> offsets, std::uint32_t record) {
    if (offsets.size() < 8 || record >= offsets.size()) {
        throw std::logic_error("the denoise parameter buffer holds " + std::to_string(offsets.size()) + " records, not 8");
    }
    return offsets[record];
}

}  // namespace render_toolkit::ssgi
