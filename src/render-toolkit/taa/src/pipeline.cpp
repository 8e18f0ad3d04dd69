/*
 * Builds a view's pipeline variant from the shared base descriptor and remembers its id by key, so
 * a key is queued once.
 */
#include <render_toolkit/taa/taa_plugin.hpp>

#include <vorrik_utils/error.hpp>

namespace render_toolkit::taa {

gpu::PipelineId TaaPipeline::specialize(gpu::PipelineCache& pipelines, const TaaSpecializationKey& key) {
    if (const auto found = specialized.find(key); found != specialized.end()) return found->second;
    // Works on a copy, so defines do not pile up in the base: an HDR reset key adds TONEMAP and
    // RESET, and the next key starts from the base again.
    gpu::GraphicsPipelineDesc desc = base;
    if (!desc.fragment) throw vorrik_utils::Error("the TAA pipeline descriptor has no fragment stage");
    if (key.hdr) desc.fragment->defines.push_back({"TONEMAP"});
    if (key.reset) desc.fragment->defines.push_back({"RESET"});
    // The filtered view and the new history, neither blended.
    desc.color_targets = {gpu::ColorTarget{key.format}, gpu::ColorTarget{key.format}};
    const gpu::PipelineId id = pipelines.queue(std::move(desc));
    specialized.emplace(key, id);
    return id;
}

}  // namespace render_toolkit::taa
