#include <zirivirid/gsrender/renderer.hpp>

#include <render_platform/app/asset_plugin.hpp>

namespace zirivirid::gsrender {

namespace rp = render_platform::app;

PlanarGaussian3d PlanarGaussian3dLoader::load(rp::Reader& reader, rp::LoadContext&) const { return PlanarGaussian3d{reader.read_to_end()}; }

void GaussianSplattingPlugin::build(rp::App& app) {
    app.world().insert_resource(NoSplatRenderer{});
    rp::init_asset<PlanarGaussian3d>(app);
    if (app.world().contains_resource<rp::AssetServer>()) rp::register_asset_loader(app, PlanarGaussian3dLoader());
}

}  // namespace zirivirid::gsrender
