/*
 * Records the effect's compute passes one at a time, each as resource accesses, a bound pipeline,
 * bind groups and a dispatch. The images and buffers of one view travel in a plain struct, while
 * the pipelines and the uniform records belong to the pass object and serve whichever view is
 * passed in. Data flows from depth to pyramid to surface tags, from tags to ray and tile lists
 * with their counters, and from the counters to the arguments that size the tracers and denoisers.
 * The lists, counters and arguments hold one ray kind at a time, so finish a kind's passes before
 * compacting the next.
 */
#pragma once

// The passes of the global illumination one by one (depth pyramid, surface
// tags, reprojection, compaction, dispatch arguments, then the tracers,
// denoisers and composite), on the effect's own layouts and pipelines, with
// one view's inputs, working images and buffers, so that tests and
// benchmarks run the shaders on synthetic inputs and read the results back.

#include <render_toolkit/ssgi/denoise_params.hpp>
#include <render_toolkit/ssgi/pipelines.hpp>
#include <render_toolkit/ssgi/screen_space_global_illumination.hpp>
#include <render_toolkit/ssgi/shader_files.hpp>
#include <render_toolkit/ssgi/view_records.hpp>

#include <render_platform/gpu/binding.hpp>
#include <render_platform/gpu/context.hpp>
#include <render_platform/gpu/frame.hpp>
#include <render_platform/gpu/pipeline.hpp>
#include <render_platform/gpu/resources.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace render_toolkit::ssgi::testing {

namespace gpu = render_platform::gpu;

// The values index the pipeline arrays for compaction, temporal and bilateral passes, so their
// order must match those arrays. Mirror and glossy rays share the reflection images; indirect rays
// have their own.
enum class RayKind : std::uint8_t { mirror, glossy, indirect };

// Integer division rounded up: 1080 / 8 gives 1087 / 8 = 135 and 1081 / 8 gives 1088 / 8 = 136, so
// a partly filled tile still gets a group. `b` must not be zero, and `a + b - 1` must fit in 32
// bits.
inline std::uint32_t ceil_div(std::uint32_t a, std::uint32_t b) { return (a + b - 1) / b; }

/// Each axis raised to at least 64 and rounded up to a multiple of 64.
inline std::uint32_t padded_extent(std::uint32_t extent) { return std::max(64u, ceil_div(extent, 64) * 64); }

/// A view's inputs (target-sized: depth, G-buffer, last frame's lit colour,
/// the normal and motion prepasses, last frame's depth) and the working
/// images and buffers of the passes. Traced images are the viewport's size
/// divided by `scale`, rounded up.
struct PreRayView {
    std::uint32_t target_width = 0, target_height = 0;
    std::uint32_t width = 0, height = 0;  // the viewport's
    // Divides the viewport for the traced images, so it must be at least 1. At scale 2, a viewport
    // 1081 pixels high traces 541 rows.
    std::uint32_t scale = 1;
    gpu::Image depth, gbuffer, previous_radiance, prepass_normals, motion, previous_depth;
    // Written by the passes before tracing. `radiance` has two lives: `reproject` fills it with
    // last frame's colour for the tracers, and the indirect `temporal` later overwrites it with
    // its result.
    gpu::Image pyramid, normal, tags, guide, radiance;
    // The tracers' raw output: `noisy` for indirect rays, the other two for mirror and glossy
    // rays. `spatial` reads them back.
    gpu::Image noisy, reflection_noisy, reflection_pdf;
    // `temp` carries the result of `spatial` to `temporal` for whichever kind is in progress. The
    // two `previous_` images are the history that `temporal` blends with; no pass writes them
    // unless the caller names one as a bilateral target.
    gpu::Image temp, reflection, previous_indirect, previous_reflection;
    gpu::Image ssgi, ssao;
    // `compact` writes the first four and `indirect_arguments` turns the counters into
    // `arguments`. A second `compact` replaces the lists of the first.
    gpu::Buffer tag_list, rays, tiles, counters, arguments;
};

// Owns the pipelines and one set of common records, and keeps a reference to the context, which
// must outlive it. Several views can be used with one object, but they share the records last set.
// A pass whose pipeline is not ready throws `std::logic_error` instead of recording its dispatch.
class PreRayPasses {
public:
    // Seven levels take a side of 64 down to 1 (64, 32, 16, 8, 4, 2, 1), which is why the
    // pyramid's sides are at least 64. `depth_pyramid` binds mips 0 to 6 by number, so this count
    // and that method must change together.
    static constexpr std::uint32_t kPyramidMips = 7;
    /// By `RayKind`.
    static constexpr std::array kCompactionPipelines{SsgiPipeline::mirror_compaction, SsgiPipeline::glossy_compaction,
                                                     SsgiPipeline::indirect_compaction};

    // The shader files are added to the library inside the initialiser of `pipelines_`, because
    // they have to be there before the pipelines are built from them. `pyramid_format` goes both
    // to the pipelines and to the images made by `view`, so the two agree.
    explicit PreRayPasses(gpu::GpuContext& context, gpu::Format pyramid_format = gpu::Format::r32_float)
        : context_(context), pyramid_format_(pyramid_format), pipelines_(with_shaders(context), pyramid_format), denoise_params_(context) {
        // Works through the pipelines queued by the member initialisers before a pass can ask for
        // one. Call `failures` afterwards to learn whether they are ready.
        context.pipelines().process();
        // Each uniform buffer holds exactly one record, and `bind_common` binds it with the same
        // size. They get their contents from `set_records`, so call that before submitting passes.
        view_record_ = uniform_buffer("ssgi_test_view", sizeof(SsgiViewRecord));
        previous_view_record_ = uniform_buffer("ssgi_test_view_prev", sizeof(SsgiPreviousViewRecord));
        sample_data_ = uniform_buffer("ssgi_test_sample_data", sizeof(SampleData));
        settings_ = uniform_buffer("ssgi_test_settings", sizeof(SsgiSettings));
    }

    /// The compiler's text of every pipeline that failed; empty when all are ready.
    std::string failures() const {
        std::string text;
        // Relies on the enumerators running from 0 to `kSsgiPipelineCount` - 1 without gaps.
        for (std::size_t i = 0; i < kSsgiPipelineCount; ++i) {
            const gpu::PipelineId id = pipeline(static_cast<SsgiPipeline>(i));
            // A pipeline in any state other than ready adds at least a newline, so an empty string
            // does mean that all are ready.
            if (context_.pipelines().state(id) != gpu::PipelineState::ready) text += context_.pipelines().failure(id) + "\n";
        }
        return text;
    }

    /// A view of `width` x `height` pixels in a target of `target_width` x `target_height` (its origin is in the view record),
    /// tracing one pixel of each `scale` x `scale` block.
    PreRayView view(std::uint32_t target_width, std::uint32_t target_height, std::uint32_t width, std::uint32_t height,
                    std::uint32_t scale = 1) {
        using U = gpu::ImageUsage;
        // This only creates resources. Their contents come from uploads by the caller or from the
        // passes, so a pass run alone needs the images it reads filled first.
        PreRayView v;
        v.target_width = target_width;
        v.target_height = target_height;
        v.width = width;
        v.height = height;
        v.scale = scale;
        // The inputs are sampled by the passes and filled by copies; no pass writes them, so they
        // have no storage usage.
        const U input = U::sampled | U::copy_dst;
        v.depth = image("ssgi_test_depth", target_width, target_height, gpu::Format::d32_float, input);
        v.gbuffer = image("ssgi_test_gbuffer", target_width, target_height, gpu::Format::rgba32_uint, input);
        v.previous_radiance = image("ssgi_test_prev_radiance", target_width, target_height, gpu::Format::rgba16_float, input);
        v.prepass_normals = image("ssgi_test_normals", target_width, target_height, gpu::Format::rgba16_float, input);
        v.motion = image("ssgi_test_motion_vectors", target_width, target_height, gpu::Format::rg16_float, input);
        v.previous_depth = image("ssgi_test_prev_depth", target_width, target_height, gpu::Format::d32_float, input);
        // Tests may upload any working image, to run one pass on inputs of their own.
        const U working = U::sampled | U::storage | U::copy_src | U::copy_dst;
        // The sides are padded so that each of the seven mips halves exactly. A 1920 x 1080
        // viewport gets a pyramid of 1920 x 1088, whose mip 6 is 30 x 17.
        v.pyramid = image("hierarchical_depth_texture", padded_extent(width), padded_extent(height), pyramid_format_, working, kPyramidMips);
        v.normal = image("hierarchical_normal_texture", width, height, gpu::Format::rgba16_float, working);
        v.tags = image("surface_tags_texture", width, height, gpu::Format::r16_float, working);
        v.guide = image("ssgi_surface_guide_texture", width, height, gpu::Format::rgba32_uint, working);
        v.radiance = image("ssgi_radiance_texture", width, height, gpu::Format::rgba16_float, working);
        // Rounded up so that a partial block at the right or bottom edge still has a traced pixel
        // to write to.
        const std::uint32_t traced_width = ceil_div(width, scale), traced_height = ceil_div(height, scale);
        v.noisy = image("ssgi_noisy_texture", traced_width, traced_height, gpu::Format::rgba16_float, working);
        v.reflection_noisy = image("ssgi_reflection_noisy_texture", traced_width, traced_height, gpu::Format::rgba16_float, working);
        v.reflection_pdf = image("ssgi_reflection_pdf_texture", traced_width, traced_height, gpu::Format::rgba16_float, working);
        v.temp = image("ssgi_temp_texture", width, height, gpu::Format::rgba16_float, working);
        v.reflection = image("ssgi_reflection_texture", width, height, gpu::Format::rgba16_float, working);
        v.previous_indirect = image("ssgi_prev_indirect_texture", width, height, gpu::Format::rgba16_float, working);
        v.previous_reflection = image("ssgi_prev_reflection_texture", width, height, gpu::Format::rgba16_float, working);
        // The composite's outputs are target-sized like the inputs, unlike the viewport-sized
        // working images above.
        v.ssgi = image("ssgi_texture", target_width, target_height, gpu::Format::rgba16_float, working);
        v.ssao = image("ssao_texture", target_width, target_height, gpu::Format::r16_float, working);
        // Four bytes for each viewport pixel, enough for one 32-bit entry per pixel. Widening
        // before the multiplication matters: 32768 x 32768 x 4 is 2^32, which would wrap to 0 in
        // 32 bits.
        const std::uint64_t per_pixel = std::uint64_t{width} * height * 4;
        // Tests may write ray and tile lists of their own.
        const gpu::BufferUsage list = gpu::BufferUsage::storage | gpu::BufferUsage::copy_dst;
        v.tag_list = buffer("extract_tags_buffer", per_pixel, list);
        v.rays = buffer("ray_list_buffer", per_pixel, list);
        // One 32-bit entry for each 8 x 8 tile, partial tiles included: 1920 x 1080 gives 240 x
        // 135 tiles and 129600 bytes.
        v.tiles = buffer("denoise_tile_list_buffer", std::uint64_t{ceil_div(width, 8)} * ceil_div(height, 8) * 4, list);
        // `copy_dst` is needed by the clear in `compact` as well as by uploads.
        v.counters = buffer("ray_counter_buffer", 12, gpu::BufferUsage::storage | gpu::BufferUsage::copy_dst);
        // Room for three sets of indirect dispatch arguments, each three 32-bit group counts or 12
        // bytes. The tracers read the set at byte 0, the tile passes the one at byte 12.
        v.arguments = buffer("indirect_args_buffer", 36, gpu::BufferUsage::storage | gpu::BufferUsage::indirect);
        return v;
    }

    /// The common group's records, for the passes recorded after this call.
    void set_records(const SsgiViewRecord& view, const SsgiPreviousViewRecord& previous, const SampleData& sample, const SsgiSettings& settings) {
        // Overwrites the buffers that all views share. Views whose records differ need their own
        // call, and their work must not be pending on the old contents when it is made.
        write(view_record_, view);
        write(previous_view_record_, previous);
        write(sample_data_, sample);
        write(settings_, settings);
    }

    /// Mips 0 to 4 of the pyramid, then 5 and 6 from mip 4.
    void depth_pyramid(gpu::CommandRecorder& r, const PreRayView& v) {
        // One group for each 16 x 16 block of mip 0, which shrinks to a single texel of mip 4. For
        // a pyramid of 1920 x 1088 that is 120 x 68 groups.
        const std::uint32_t groups_x = ceil_div(v.pyramid.width(), 16), groups_y = ceil_div(v.pyramid.height(), 16);
        r.use(v.depth, gpu::Access::sampled);
        r.use(v.pyramid, gpu::Access::storage_write);
        bind_common(r, pipeline(SsgiPipeline::depth_pyramid));
        std::vector<gpu::BindingResource> first{{0, v.depth.view()}};
        // Binding 0 is the depth input, so mip m of the pyramid sits at binding m + 1.
        for (std::uint32_t mip = 0; mip < 5; ++mip) first.push_back({mip + 1, mip_view(v.pyramid, mip)});
        r.bind_group(0, context_.bindings().group(pipelines_.layout(SsgiLayout::hi_z), first));
        r.dispatch(groups_x, groups_y);

        // Mip 4 is read while mips 5 and 6 are written.
        r.use(v.pyramid, 4, 1, gpu::Access::sampled);
        // The arguments are the first mip and the number of mips. Giving the access per mip range
        // lets one image be read and written in the same dispatch without the ranges overlapping.
        r.use(v.pyramid, 5, 2, gpu::Access::storage_write);
        bind_common(r, pipeline(SsgiPipeline::depth_pyramid_additional));
        const gpu::BindingResource second[] = {{0, mip_view(v.pyramid, 4)}, {1, mip_view(v.pyramid, 5)}, {2, mip_view(v.pyramid, 6)}};
        r.bind_group(0, context_.bindings().group(pipelines_.layout(SsgiLayout::hi_z_additional), second));
        // One group for each 8 x 8 block of mip 4, which is 128 x 128 pixels of mip 0. A pyramid
        // of 1920 x 1088 needs 15 x 9 groups, the last row only half filled.
        r.dispatch(ceil_div(v.pyramid.width(), 128), ceil_div(v.pyramid.height(), 128));
    }

    /// Reads the pyramid: record `depth_pyramid` first.
    void surface_tags(gpu::CommandRecorder& r, const PreRayView& v) {
        // Accesses are stated before the dispatch so that what an earlier pass wrote, here the
        // pyramid, is visible to this one. The same pattern opens the other passes.
        for (const gpu::Image* i : {&v.depth, &v.gbuffer, &v.pyramid}) r.use(*i, gpu::Access::sampled);
        for (const gpu::Image* i : {&v.normal, &v.tags, &v.guide}) r.use(*i, gpu::Access::storage_write);
        bind_common(r, pipeline(SsgiPipeline::surface_tags));
        const gpu::BindingResource group[] = {{0, v.depth.view()}, {1, v.gbuffer.view()}, {2, v.normal.view()},
                                              {3, v.tags.view()},  {4, v.pyramid.view()}, {5, v.guide.view()}};
        r.bind_group(0, context_.bindings().group(pipelines_.layout(SsgiLayout::surface_tags), group));
        r.dispatch(ceil_div(v.width, 8), ceil_div(v.height, 8));
    }

    // Fills `radiance` from last frame's lit colour for the tracers to sample. Record it before
    // `trace`, and again if a trace follows the indirect `temporal`, which replaces that image
    // with denoised light.
    void reproject(gpu::CommandRecorder& r, const PreRayView& v) {
        r.use(v.depth, gpu::Access::sampled);
        r.use(v.previous_radiance, gpu::Access::sampled);
        r.use(v.radiance, gpu::Access::storage_write);
        bind_common(r, pipeline(SsgiPipeline::prepare));
        const gpu::BindingResource group[] = {{0, v.depth.view()}, {1, v.previous_radiance.view()}, {2, v.radiance.view()}};
        r.bind_group(0, context_.bindings().group(pipelines_.layout(SsgiLayout::prepare), group));
        r.dispatch(ceil_div(v.width, 8), ceil_div(v.height, 8));
    }

    /// Clears the counters, then compacts the pixels tagged for `kind`.
    void compact(gpu::CommandRecorder& r, const PreRayView& v, RayKind kind) {
        // The clear is a transfer and the shader's writes are storage writes, so the counters
        // change access twice. Without the clear, counts left by an earlier kind would still be in
        // the buffer when this one starts.
        r.use(v.counters, gpu::Access::copy_dst);
        r.fill_buffer(v.counters, 0, v.counters.size(), 0);
        r.use(v.tags, gpu::Access::sampled);
        for (const gpu::Buffer* b : {&v.tag_list, &v.rays, &v.tiles, &v.counters}) r.use(*b, gpu::Access::storage_write);
        // The kind changes only the pipeline; the bindings are the same for all three.
        bind_common(r, pipeline(kCompactionPipelines[static_cast<std::size_t>(kind)]));
        const gpu::BindingResource group[] = {{0, v.tags.view()}, {1, gpu::BufferBinding{v.tag_list}}, {2, gpu::BufferBinding{v.rays}},
                                              {3, gpu::BufferBinding{v.tiles}}, {4, gpu::BufferBinding{v.counters}}};
        r.bind_group(0, context_.bindings().group(pipelines_.layout(SsgiLayout::tile_compact), group));
        r.dispatch(ceil_div(v.width, 8), ceil_div(v.height, 8));
    }

    /// The dispatch arguments of the counters' present contents.
    void indirect_arguments(gpu::CommandRecorder& r, const PreRayView& v) {
        r.use(v.counters, gpu::Access::storage_read);
        r.use(v.arguments, gpu::Access::storage_write);
        // Binds its pipeline directly rather than through `bind_common`, since this pass uses only
        // the two buffers of group 0 and none of the common records.
        if (!r.bind_pipeline(pipeline(SsgiPipeline::indirect_arguments))) throw std::logic_error("indirect_args_pipeline is not ready");
        const gpu::BindingResource group[] = {{0, gpu::BufferBinding{v.counters}}, {1, gpu::BufferBinding{v.arguments}}};
        r.bind_group(0, context_.bindings().group(pipelines_.layout(SsgiLayout::indirect_args), group));
        // A single group is enough, as the work is a fixed few numbers whatever the viewport's
        // size.
        r.dispatch(1);
    }

    /// All five in their order, with the compaction of `kind`.
    void all(gpu::CommandRecorder& r, const PreRayView& v, RayKind kind) {
        // Tags need the pyramid, compaction needs the tags and the arguments need the counters.
        // `reproject` reads only the view's inputs, so it just has to come before the tracer.
        depth_pyramid(r, v);
        surface_tags(r, v);
        reproject(r, v);
        compact(r, v, kind);
        indirect_arguments(r, v);
    }

    /// The tracer of `kind` over the compacted rays, dispatched from the arguments.
    void trace(gpu::CommandRecorder& r, const PreRayView& v, RayKind kind) {
        // The buffer was last a storage write in `indirect_arguments`; this makes it readable as
        // dispatch arguments. That pass must have run since the last `compact`, or the group
        // counts belong to another ray list.
        r.use(v.arguments, gpu::Access::indirect);
        for (const gpu::Buffer* b : {&v.tag_list, &v.rays, &v.counters}) r.use(*b, gpu::Access::storage_read);
        // The list's type is spelled out because the addresses of the view's images are pointers
        // to const and that of the noise image is not, so the braces alone would not deduce one
        // type.
        for (const gpu::Image* i : std::initializer_list<const gpu::Image*>{&v.normal, &v.pyramid, &v.guide, &v.radiance, &pipelines_.blue_noise}) {
            r.use(*i, gpu::Access::sampled);
        }
        // Indirect rays have their own layout and one output. Reflection rays also bind the
        // normals, the pyramid and the tag list, and write a second image that `spatial` reads
        // along with the samples.
        if (kind == RayKind::indirect) {
            r.use(v.noisy, gpu::Access::storage_write);
            bind_common(r, pipeline(SsgiPipeline::indirect_trace));
            const gpu::BindingResource group[] = {{0, v.guide.view()}, {1, v.radiance.view()}, {2, pipelines_.blue_noise.view()},
                                                  {3, gpu::BufferBinding{v.rays}}, {4, gpu::BufferBinding{v.counters}}, {5, v.noisy.view()}};
            r.bind_group(0, context_.bindings().group(pipelines_.layout(SsgiLayout::ssid), group));
        } else {
            r.use(v.reflection_noisy, gpu::Access::storage_write);
            r.use(v.reflection_pdf, gpu::Access::storage_write);
            bind_common(r, pipeline(kind == RayKind::mirror ? SsgiPipeline::mirror_reflection_trace : SsgiPipeline::glossy_reflection_trace));
            const gpu::BindingResource group[] = {{0, v.normal.view()}, {1, v.pyramid.view()}, {2, v.radiance.view()},
                                                  {3, pipelines_.blue_noise.view()}, {4, gpu::BufferBinding{v.tag_list}},
                                                  {5, gpu::BufferBinding{v.rays}}, {6, gpu::BufferBinding{v.counters}},
                                                  {7, v.reflection_noisy.view()}, {8, v.reflection_pdf.view()}};
            r.bind_group(0, context_.bindings().group(pipelines_.layout(SsgiLayout::ssr), group));
        }
        // Reads the set of group counts at byte 0, so the cost follows the number of compacted
        // rays rather than the viewport.
        r.dispatch_indirect(v.arguments, 0);
    }

    /// The traced samples of `kind` gathered into "ssgi_temp_texture" over the listed tiles.
    void spatial(gpu::CommandRecorder& r, const PreRayView& v, RayKind kind) {
        prepare_tile_pass(r, v);
        for (const gpu::Image* i : std::initializer_list<const gpu::Image*>{&v.guide, &v.normal, &v.pyramid, &v.tags, &pipelines_.blue_noise}) {
            r.use(*i, gpu::Access::sampled);
        }
        // All kinds gather into the same image, so record `temporal` for this kind before the next
        // kind's `spatial` overwrites it.
        r.use(v.temp, gpu::Access::storage_write);
        if (kind == RayKind::indirect) {
            r.use(v.noisy, gpu::Access::sampled);
            bind_common(r, pipeline(SsgiPipeline::indirect_spatial));
            const gpu::BindingResource group[] = {{0, v.guide.view()}, {1, v.noisy.view()}, {2, pipelines_.blue_noise.view()},
                                                  {3, gpu::BufferBinding{v.tiles}}, {4, v.tags.view()}, {5, v.temp.view()},
                                                  {6, gpu::BufferBinding{v.counters}}};
            r.bind_group(0, context_.bindings().group(pipelines_.layout(SsgiLayout::indirect_spatial), group));
        } else {
            r.use(v.reflection_noisy, gpu::Access::sampled);
            r.use(v.reflection_pdf, gpu::Access::sampled);
            bind_common(r, pipeline(kind == RayKind::mirror ? SsgiPipeline::mirror_spatial : SsgiPipeline::glossy_spatial));
            const gpu::BindingResource group[] = {{0, v.normal.view()}, {1, v.pyramid.view()}, {2, v.reflection_noisy.view()},
                                                  {3, pipelines_.blue_noise.view()}, {4, gpu::BufferBinding{v.tiles}},
                                                  {5, v.tags.view()}, {6, v.reflection_pdf.view()}, {7, v.temp.view()},
                                                  {8, gpu::BufferBinding{v.counters}}};
            r.bind_group(0, context_.bindings().group(pipelines_.layout(SsgiLayout::ssr_spatial), group));
        }
        // Byte 12 is the second set of group counts, the one for the tile list, as in the other
        // tile passes.
        r.dispatch_indirect(v.arguments, 12);
    }

    /// "ssgi_temp_texture" blended with the history of `kind` into "ssgi_radiance_texture" (indirect) or
    /// "ssgi_reflection_texture".
    void temporal(gpu::CommandRecorder& r, const PreRayView& v, RayKind kind) {
        prepare_tile_pass(r, v);
        const bool indirect = kind == RayKind::indirect;
        // The history and the target are different images, so the pass never reads what it is
        // writing. Carrying a result into the next frame's history is left to the caller.
        const gpu::Image& history = indirect ? v.previous_indirect : v.previous_reflection;
        const gpu::Image& target = indirect ? v.radiance : v.reflection;
        for (const gpu::Image* i : {&v.motion, &v.depth, &v.temp, &history, &v.tags, &v.previous_depth}) r.use(*i, gpu::Access::sampled);
        r.use(target, gpu::Access::storage_write);
        // In the order of `RayKind`, which indexes it.
        constexpr std::array kTemporal{SsgiPipeline::mirror_temporal, SsgiPipeline::glossy_temporal, SsgiPipeline::indirect_temporal};
        bind_common(r, pipeline(kTemporal[static_cast<std::size_t>(kind)]));
        const gpu::BindingResource group[] = {{0, v.motion.view()}, {1, v.depth.view()}, {2, v.temp.view()}, {3, history.view()},
                                              {4, gpu::BufferBinding{v.tiles}}, {5, v.tags.view()}, {6, target.view()},
                                              {7, gpu::BufferBinding{v.counters}}, {8, v.previous_depth.view()}};
        r.bind_group(0, context_.bindings().group(pipelines_.layout(SsgiLayout::temporal), group));
        r.dispatch_indirect(v.arguments, 12);
    }

    /// One bilateral pass of `kind` from `source` into `target` with denoise record `record` (0 to 7).
    void bilateral(gpu::CommandRecorder& r, const PreRayView& v, RayKind kind, const gpu::Image& source, const gpu::Image& target,
                   std::uint32_t record) {
        // `source` and `target` must be different images, as one is sampled while the other is
        // written. `upsample` reads only `radiance` and `reflection`, so a chain of passes has to
        // end there, for example from `radiance` to `temp` and back.
        prepare_tile_pass(r, v);
        for (const gpu::Image* i : {&v.guide, &source}) r.use(*i, gpu::Access::sampled);
        r.use(target, gpu::Access::storage_write);
        r.use(denoise_params_.buffer, gpu::Access::uniform);
        constexpr std::array kBilateral{SsgiPipeline::mirror_bilateral, SsgiPipeline::glossy_bilateral, SsgiPipeline::indirect_bilateral};
        bind_common(r, pipeline(kBilateral[static_cast<std::size_t>(kind)]));
        const gpu::BindingResource group[] = {{0, v.guide.view()}, {1, source.view()}, {2, gpu::BufferBinding{v.tiles}}, {3, target.view()},
                                              {4, gpu::BufferBinding{v.counters}}};
        r.bind_group(0, context_.bindings().group(pipelines_.layout(SsgiLayout::denoise), group));
        // The binding covers a single record at the start of the buffer; the dynamic offset below
        // moves that window to the chosen record, so one bind group serves all of them.
        const gpu::BindingResource params[] = {{0, gpu::BufferBinding{denoise_params_.buffer, 0, kDenoiseParamsUniformSize}}};
        // `at` checks the index, so a record past the end is not turned into a stray offset.
        const std::uint32_t offset[] = {denoise_params_.offsets.at(record)};
        r.bind_group(2, context_.bindings().group(pipelines_.layout(SsgiLayout::denoise_dynamic), params), offset);
        r.dispatch_indirect(v.arguments, 12);
    }

    /// The composite of "ssgi_radiance_texture" and "ssgi_reflection_texture" into "ssgi_texture" and "ssao_texture".
    void upsample(gpu::CommandRecorder& r, const PreRayView& v) {
        // Reads both denoised images whatever kinds were traced. If only one kind ran, the caller
        // has to fill the other image.
        for (const gpu::Image* i : {&v.depth, &v.prepass_normals, &v.radiance, &v.reflection, &v.gbuffer}) r.use(*i, gpu::Access::sampled);
        r.use(v.ssgi, gpu::Access::storage_write);
        r.use(v.ssao, gpu::Access::storage_write);
        bind_common(r, pipeline(SsgiPipeline::upsample));
        const gpu::BindingResource group[] = {{0, v.depth.view()},     {1, v.prepass_normals.view()}, {2, v.radiance.view()},
                                              {3, v.reflection.view()}, {4, v.gbuffer.view()},        {5, v.ssgi.view()},
                                              {6, v.ssao.view()}};
        r.bind_group(0, context_.bindings().group(pipelines_.layout(SsgiLayout::upsample), group));
        // Groups cover the viewport, not the whole target, although the outputs are target-sized:
        // 240 x 135 groups for a viewport of 1920 x 1080.
        r.dispatch(ceil_div(v.width, 8), ceil_div(v.height, 8));
    }

    gpu::Format pyramid_format() const noexcept { return pyramid_format_; }

private:
    // Returns its argument so that it can run within the constructor's initialiser list, ahead of
    // the pipelines' construction.
    static gpu::GpuContext& with_shaders(gpu::GpuContext& context) {
        add_ssgi_shader_files(context.shaders().library());
        return context;
    }

    // The accesses shared by the passes that run over the tile list: `spatial`, `temporal` and
    // `bilateral`. It binds nothing; the caller still sets its pipeline and groups and dispatches
    // from byte 12.
    void prepare_tile_pass(gpu::CommandRecorder& r, const PreRayView& v) {
        r.use(v.arguments, gpu::Access::indirect);
        r.use(v.tiles, gpu::Access::storage_read);
        r.use(v.counters, gpu::Access::storage_read);
    }

    /// The pipelines here are those whose shaders exist, so each is queued.
    gpu::PipelineId pipeline(SsgiPipeline which) const { return *pipelines_.pipeline(which); }

    gpu::Image image(std::string label, std::uint32_t width, std::uint32_t height, gpu::Format format, gpu::ImageUsage usage,
                     std::uint32_t mips = 1) {
        gpu::ImageDesc desc;
        desc.label = std::move(label);
        desc.width = width;
        desc.height = height;
        desc.mip_levels = mips;
        desc.format = format;
        desc.usage = usage;
        return context_.create_image(desc);
    }

    gpu::Buffer buffer(std::string label, std::uint64_t size, gpu::BufferUsage usage) {
        return context_.create_buffer({std::move(label), size, usage});
    }
    // `copy_dst` is there for `write`, which fills the buffer from the CPU.
    gpu::Buffer uniform_buffer(std::string label, std::uint64_t size) {
        return buffer(std::move(label), size, gpu::BufferUsage::uniform | gpu::BufferUsage::copy_dst);
    }

    // Copies the record's bytes as they lie in memory, so `Record` must have the layout the
    // shaders expect of the uniform, padding included.
    template <class Record>
    void write(const gpu::Buffer& target, const Record& record) {
        context_.write_buffer(target, 0, std::as_bytes(std::span(&record, 1)));
    }

    // A view of one layer and one mip, so that a pass can bind several mips of the same image
    // separately, some to read and others to write.
    static gpu::ImageView mip_view(const gpu::Image& image, std::uint32_t mip) { return image.view(gpu::ImageKind::d2, 0, 1, mip, 1); }

    // Binds the pipeline first and then group 1, the records and sampler the passes share; the
    // caller adds group 0. If the pipeline is not ready, the exception carries the text of
    // `failures`.
    void bind_common(gpu::CommandRecorder& r, gpu::PipelineId pipeline) {
        if (!r.bind_pipeline(pipeline)) throw std::logic_error("an SSGI pipeline is not ready: " + failures());
        for (const gpu::Buffer* b : {&view_record_, &previous_view_record_, &sample_data_, &settings_}) r.use(*b, gpu::Access::uniform);
        const gpu::BindingResource group[] = {{0, pipelines_.point_clamp_sampler},
                                              {1, gpu::BufferBinding{view_record_, 0, sizeof(SsgiViewRecord)}},
                                              {2, gpu::BufferBinding{previous_view_record_, 0, sizeof(SsgiPreviousViewRecord)}},
                                              {3, gpu::BufferBinding{sample_data_, 0, sizeof(SampleData)}},
                                              {4, gpu::BufferBinding{settings_, 0, sizeof(SsgiSettings)}}};
        // One dynamic offset for each of the four uniform bindings. All are zero because each
        // buffer holds a single record.
        const std::array<std::uint32_t, 4> offsets{};
        r.bind_group(1, context_.bindings().group(pipelines_.layout(SsgiLayout::common), group), offsets);
    }

    gpu::GpuContext& context_;
    // Kept for `view`, whose pyramid must have the format the pipelines were built with.
    gpu::Format pyramid_format_;
    ScreenSpaceGiPipelines pipelines_;
    DenoiseParamsBuffer denoise_params_;
    gpu::Buffer view_record_, previous_view_record_, sample_data_, settings_;
};

}  // namespace render_toolkit::ssgi::testing
