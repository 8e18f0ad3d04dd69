/*
 * Turns a planned list of steps into GPU commands. record_screen_space_gi walks the list in order,
 * and for compute steps record_compute declares what the pass touches, binds its pipeline and
 * groups, then dispatches. The steps share textures and buffers, so their order is part of the
 * result: a pass picks up what earlier ones left in temp, radiance or the ray counter. Nothing is
 * recorded until the pipelines are ready.
 */
#include <render_toolkit/ssgi/frame_recording.hpp>

#include <algorithm>
#include <initializer_list>

namespace render_toolkit::ssgi {
namespace {

using G = SsgiBindGroup;
using T = SsgiTexture;
using B = SsgiBuffer;
using A = gpu::Access;

// The images and buffers a step's group 0 reads and writes, moved to their
// use before the pass so that it sees the earlier passes' writes.
void use_group(gpu::CommandRecorder& r, const SsgiFrameSources& s, G group) {
    const ScreenSpaceGiResources& v = s.resources;
    const auto sampled = [&](std::initializer_list<const gpu::Image*> images) {
        for (const gpu::Image* image : images) r.use(*image, A::sampled);
    };
    const auto written = [&](std::initializer_list<T> textures) {
        for (const T t : textures) r.use(v.texture(t), A::storage_write);
    };
    const auto read = [&](std::initializer_list<B> buffers) {
        for (const B b : buffers) r.use(v.buffer(b), A::storage_read);
    };
    const auto tex = [&](T t) { return &v.texture(t); };
    const gpu::Image* blue_noise = &s.pipelines.blue_noise;
    switch (group) {
        case G::hi_z:
            sampled({&s.depth});
            written({T::hierarchical_depth});
            break;
        case G::hi_z_additional:
            // Mip 4 is read while mips 5 and 6 are written.
            r.use(v.texture(T::hierarchical_depth), 4, 1, A::sampled);
            r.use(v.texture(T::hierarchical_depth), 5, 2, A::storage_write);
            break;
        case G::surface_tags:
            sampled({&s.depth, &s.gbuffer, tex(T::hierarchical_depth)});
            written({T::hierarchical_normal, T::surface_tags, T::surface_guide});
            break;
        case G::prepare:
            sampled({&s.depth, tex(T::prev_radiance)});
            written({T::radiance});
            break;
        case G::tile_compact:
            sampled({tex(T::surface_tags)});
            for (const B b : {B::extract_tags, B::ray_list, B::denoise_tile_list, B::ray_counter}) r.use(v.buffer(b), A::storage_write);
            break;
        case G::prepare_indirect_args:
            // The counters come from tile_compact. The arguments written here feed the trace and
            // filter dispatches, for which record_compute moves the same buffer on to indirect
            // use.
            read({B::ray_counter});
            r.use(v.buffer(B::indirect_args), A::storage_write);
            break;
        case G::ssr:
            sampled({tex(T::hierarchical_normal), tex(T::hierarchical_depth), tex(T::radiance), blue_noise});
            read({B::extract_tags, B::ray_list, B::ray_counter});
            written({T::reflection_noisy, T::reflection_pdf});
            break;
        case G::ssid:
            sampled({tex(T::surface_guide), tex(T::radiance), blue_noise});
            read({B::ray_list, B::ray_counter});
            written({T::noisy});
            break;
        case G::ssr_spatial:
            sampled({tex(T::hierarchical_normal), tex(T::hierarchical_depth), tex(T::reflection_noisy), blue_noise, tex(T::surface_tags),
                     tex(T::reflection_pdf)});
            read({B::denoise_tile_list, B::ray_counter});
            written({T::temp});
            break;
        case G::indirect_spatial:
            sampled({tex(T::surface_guide), tex(T::noisy), blue_noise, tex(T::surface_tags)});
            read({B::denoise_tile_list, B::ray_counter});
            written({T::temp});
            break;
        case G::temporal:
        case G::ssr_temporal: {
            // temp holds the spatial pass's output in both cases, and only the history and the
            // target differ. The indirect case writes radiance, replacing what prepare stored
            // there. The traces sample that texture, so the indirect temporal pass has to come
            // after all of them.
            const bool indirect = group == G::temporal;
            sampled({&s.motion_vectors, &s.depth, tex(T::temp), tex(indirect ? T::prev_indirect : T::prev_reflection), tex(T::surface_tags),
                     &s.previous_depth});
            read({B::denoise_tile_list, B::ray_counter});
            written({indirect ? T::radiance : T::reflection});
            break;
        }
        case G::denoise1:
        case G::denoise2:
        case G::ssr_denoise1:
        case G::ssr_denoise2: {
            const T filtered = group == G::denoise1 || group == G::denoise2 ? T::radiance : T::reflection;
            // A pair goes through temp and back: denoise1 reads radiance and writes temp, denoise2
            // reads temp and writes radiance. The result ends where it started, so upsample can
            // read the same texture whether or not the pair ran. The first pass alone would leave
            // that texture unfiltered.
            const bool first = group == G::denoise1 || group == G::ssr_denoise1;
            sampled({tex(T::surface_guide), tex(first ? filtered : T::temp)});
            read({B::denoise_tile_list, B::ray_counter});
            written({first ? T::temp : filtered});
            r.use(s.denoise_params, A::uniform);
            break;
        }
        case G::upsample:
            sampled({&s.depth, &s.prepass_normals, tex(T::radiance), tex(T::reflection), &s.gbuffer});
            written({T::ssgi, T::ssao});
            break;
        default: break;
    }
}

void record_compute(gpu::CommandRecorder& r, const SsgiFrameSources& s, const SsgiStep& step) {
    use_group(r, s, step.group);
    // The indirect argument pipeline is laid out with group 0 alone, so it gets neither the shared
    // uniform records nor group 1.
    const bool common = step.group != G::prepare_indirect_args;
    if (common) {
        for (const gpu::Buffer* record : s.records) r.use(*record, A::uniform);
    }
    const gpu::Buffer& arguments = s.resources.buffer(B::indirect_args);
    // A compute pass wrote these arguments, so they have to be moved to indirect use before the
    // dispatch reads its group counts from them.
    if (step.dispatch != SsgiDispatch::direct) r.use(arguments, A::indirect);
    r.bind_pipeline(*s.pipelines.pipeline(step.pipeline));
    r.bind_group(0, s.groups.group(step.group));
    if (common) r.bind_group(1, s.groups.group(G::common), s.groups.common_offsets);
    if (step.denoise_record) {
        // The bilateral passes share one parameter buffer and one descriptor set. The dynamic
        // offset picks the record, so going from record 6 to 7 changes no binding in group 2 but
        // this number.
        const std::uint32_t offset[] = {denoise_record_offset(s.denoise_offsets, *step.denoise_record)};
        r.bind_group(2, s.groups.group(G::denoise_dynamic), offset);
    }
    switch (step.dispatch) {
        case SsgiDispatch::direct: r.dispatch(step.x, step.y); break;
        // Traces and filters take their sizes from the same buffer at two offsets, so one
        // prepare_indirect_args pass serves both.
        case SsgiDispatch::rays: r.dispatch_indirect(arguments, kRayArgumentsOffset); break;
        case SsgiDispatch::tiles: r.dispatch_indirect(arguments, kTileArgumentsOffset); break;
    }
}

}  // namespace

// Relies on the enum order: the groups declared before resolve are checked, resolve and anything
// after it are not. A new group that recording needs must therefore be declared before resolve.
bool ssgi_groups_complete(const ScreenSpaceGiBindGroups& groups) noexcept {
    // The resolve group belongs to deferred lighting.
    return std::all_of(groups.groups.begin(), groups.groups.begin() + static_cast<std::ptrdiff_t>(G::resolve),
                       [](VkDescriptorSet set) { return set != VK_NULL_HANDLE; });
}

// Returns false with no commands recorded, not even the label, while a pipeline is not ready, and
// true once the steps are recorded, even if there are none. It does not look at the descriptor
// sets; ssgi_groups_complete is the separate test for those.
bool record_screen_space_gi(gpu::GpuContext& context, gpu::CommandRecorder& r, std::span<const SsgiStep> steps,
                            const SsgiFrameSources& sources) {
    if (!sources.pipelines.ready(context.pipelines())) return false;
    context.begin_label(r.handle(), "ssgi");
    for (const SsgiStep& step : steps) {
        switch (step.kind) {
            case SsgiStepKind::clear_counters: {
                const gpu::Buffer& counters = sources.resources.buffer(B::ray_counter);
                r.use(counters, A::copy_dst);
                // The whole buffer is zeroed because the mirror, glossy and indirect sections
                // count into it in turn. Without this, one section's counts would carry over into
                // the next.
                r.fill_buffer(counters, 0, counters.size(), 0);
                break;
            }
            case SsgiStepKind::copy: {
                const gpu::Image& source = sources.resources.texture(step.source);
                const gpu::Image& target = sources.resources.texture(step.target);
                r.use(source, A::copy_src);
                r.use(target, A::copy_dst);
                r.copy_image(source, 0, target, 0);
                break;
            }
            case SsgiStepKind::compute:
                context.begin_label(r.handle(), step.label);
                record_compute(r, sources, step);
                context.end_label(r.handle());
                break;
        }
    }
    context.end_label(r.handle());
    return true;
}

}  // namespace render_toolkit::ssgi
