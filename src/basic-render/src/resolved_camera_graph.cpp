/*
 * Picks the render graph of cameras that have an override pass but are not batch cameras. Where
 * the resolve pass will replace the whole picture, the camera gets the batch graph; otherwise it
 * gets the core one, so a camera whose mode changes back is drawn normally again.
 */
#include <basic_render/multi_view/camera.hpp>
#include <basic_render/overrides/mode.hpp>
#include <basic_render/plugin.hpp>
#include <basic_render/resolve.hpp>
#include <basic_render/systems.hpp>

#include <render_platform/render/camera.hpp>

#include <render_platform/app/query.hpp>

#include <string>
#include <vector>

namespace basic_render::resolve {
namespace app = render_platform::app;
namespace rr = render_platform::render;
using overrides::CameraRenderMode;

namespace {

/// The post-resolve pass rewrites the whole view target of such a camera
/// from its product every frame, so drawing it first is wasted.
bool resolved_whole(CameraRenderMode mode, const overrides::types::OverridePass& pass, ViewResolveKey key) {
    // The resolve skips such a camera, so the ordinary drawing has to stay.
    if (pass.size[0] == 0 || pass.size[1] == 0) return false;
    if (mode == CameraRenderMode::Depth) return true;
    // Mirrors the conditions of `post_resolve_pass`: if this returned true where that pass skips
    // the camera, nothing would fill its target.
    return mode == CameraRenderMode::Segmentation && key.value <= 1 && pass.target.has_value();
}

}  // namespace

void configure_resolved_camera_render_graph(app::World& world) {
    std::vector<app::Entity> missing;
    for (auto [entity, mode, pass, key, graph] :
         world.query<app::Entity, const CameraRenderMode, const overrides::types::OverridePass, const ViewResolveKey,
                     app::Opt<rr::CameraRenderGraph>, app::Without<multi_view::camera::BatchedCamera>>()) {
        const std::string_view wanted = resolved_whole(mode, pass, key) ? BATCH_3D_GRAPH : rr::CORE_3D_GRAPH;
        if (!graph) {
            // A camera without the component is left without one when it wants the core graph, so
            // only batch labels are inserted below.
            if (wanted != rr::CORE_3D_GRAPH) missing.push_back(entity);
        } else if (graph.read().label != wanted) {
            graph.write().label = std::string(wanted);
        }
    }
    for (const app::Entity entity : missing) world.insert(entity, rr::CameraRenderGraph{std::string(BATCH_3D_GRAPH)});
}

}  // namespace basic_render::resolve
