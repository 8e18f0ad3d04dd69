#pragma once

// The model's Gaussian splats in the scene: once per spawn the cloud files
// start loading through the asset server, one handle per cloud name; per
// world one entity per splat under its link. A system gives the splat
// cameras distinct camera orders whenever the set of them changes.

#include <zirivirid/gsrender/renderer.hpp>

#include <rararerud/plugins/gaussian_splat.hpp>
#include <rararerud_core/model/model.hpp>
#include <render_platform/app/asset_path.hpp>
#include <render_platform/app/commands.hpp>
#include <render_platform/app/entity.hpp>
#include <render_platform/app/query.hpp>
#include <render_platform/app/system_param.hpp>
#include <render_platform/render/camera.hpp>

#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace zirivirid::gsrender {

inline constexpr std::string_view kLogTarget = "zirivirid::gsrender";

/// Cloud name → the handle of its cloud, for one spawn.
using SplatRenderHandles = std::map<std::string, render_platform::app::Handle<PlanarGaussian3d>, std::less<>>;

/// The renderer and the camera-order system (in `PreUpdate`, run when some
/// entity gained or lost `GaussianCamera`).
class GaussianSplatRenderPlugin final : public render_platform::app::Plugin {
public:
    void build(render_platform::app::App& app) override;
};

namespace imp {

/// `cloud` joined to the base's path (an absolute cloud path replaces it),
/// normalised lexically, on the base's source, without label.
render_platform::app::AssetPath cloud_asset_path(const std::filesystem::path& cloud, const render_platform::app::AssetPath& base);

/// Starts loading every cloud of the model's `GaussianSplatModel`; empty
/// without one. Logs once that the clouds will not be drawn.
SplatRenderHandles create_gaussian_splat_render_assets(const rararerud_core::model::Model& model,
                                                       const render_platform::app::AssetServer& server,
                                                       const render_platform::app::AssetPath& base);

/// One entity per splat, on layer 8·`world_index` + group, under its link's
/// entity or `root`; a splat whose cloud has no handle logs an error and is
/// skipped. The spawned ones, in splat order.
std::vector<render_platform::app::Entity> spawn_gaussian_splats(
    render_platform::app::Commands& commands,
    std::span<const rararerud::plugins::gaussian_splat::model::GaussianSplatModel::Entry> splats,
    const SplatRenderHandles& handles, std::span<const render_platform::app::Entity> links, render_platform::app::Entity root,
    std::uint64_t world_index);

/// The entities last seen with `GaussianCamera`, in entity order.
struct SeenGaussianCameras {
    std::vector<render_platform::app::Entity> seen;
    std::vector<render_platform::app::Entity> now;
};

/// Whether some entity gained or lost `GaussianCamera` since the last call.
bool gaussian_camera_set_changed(render_platform::app::Query<render_platform::app::Entity, render_platform::app::With<GaussianCamera>> cameras,
                                 render_platform::app::Query<render_platform::app::Entity, render_platform::app::Added<GaussianCamera>> added,
                                 render_platform::app::Local<SeenGaussianCameras> state);

/// Splat camera i, in entity order, gets camera order i; a sort component
/// takes index i and asks for a new sort when its index changes. Writes only
/// what differs.
void assign_gaussian_camera_orders(
    render_platform::app::Query<render_platform::app::Entity, render_platform::render::Camera,
                                render_platform::app::Opt<GaussianCameraSort>, render_platform::app::With<GaussianCamera>>
        cameras,
    render_platform::app::Local<std::vector<render_platform::app::Entity>> order);

}  // namespace imp

}  // namespace zirivirid::gsrender
