/*
 * Builds small scene descriptions in memory and turns their compiled models into render assets
 * inside a minimal application. A test assembles a world from the geometry, material and mesh
 * helpers, compiles it, passes the model to AssetRig::create and then looks up the resulting
 * handles in the rig's stores. The lookups throw when an asset is absent, so a test fails at that
 * spot instead of going on with a null pointer. References they return point into the rig's
 * application and must not outlive it.
 */
#pragma once

// Compiled scenes and an application with the stores that render assets
// land in, for the render-asset tests.

#include "test_support/simulator/model_fixture.hpp"

#include <zirivirid/io/render/render_assets.hpp>

#include <render_toolkit/shader/pbr.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/asset_plugin.hpp>
#include <render_platform/render/material.hpp>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace zirivirid::io::render::testing {

namespace tsd = tarquen_scene_descriptor;
namespace rp = render_platform;
using tsd::multibody::geom::ShapeType;

struct AssetRig {
    AssetRig() {
        app.add_plugins(rp::app::AssetPlugin(), render_toolkit::shader::PbrShaderPlugin());
        rp::app::init_asset<rp::render::Mesh>(app);
        rp::app::init_asset<rp::render::StandardMaterial>(app);
        rp::app::init_asset<rp::render::Image>(app);
    }
    const rp::app::AssetServer& server() { return app.world().resource<rp::app::AssetServer>(); }

    SceneRenderAssets create(const rararerud_core::model::Model& model, bool simplify = false, std::uint32_t worlds = 1) {
        SceneRenderAssets assets = create_render_assets(model, server(), simplify, rp::app::AssetPath{}, worlds);
        // Assets are handed over through the server and reach the stores when the application
        // runs, so without this update mesh() and material() would find nothing.
        app.update();
        return assets;
    }
    const rp::render::Mesh& mesh(const rp::app::Handle<rp::render::Mesh>& handle) {
        const auto* mesh = app.world().resource<rp::app::Assets<rp::render::Mesh>>().get(handle);
        if (mesh == nullptr) throw std::runtime_error("mesh not stored");
        return *mesh;
    }
    const rp::render::StandardMaterial& material(const render_toolkit::shader::BoxedMaterialHandle& handle) {
        const auto id = handle.id();
        // The handle is type-erased, so its type key is compared before the raw id is rebuilt as a
        // StandardMaterial id; otherwise the id of another material type could be looked up in the
        // wrong store.
        if (!(id.type == vorrik_utils::type_key<rp::render::StandardMaterial>())) throw std::runtime_error("not a standard material");
        const auto typed = std::visit([](const auto& raw) { return rp::app::AssetId<rp::render::StandardMaterial>(raw); }, id.value);
        const auto* material = app.world().resource<rp::app::Assets<rp::render::StandardMaterial>>().get(typed);
        if (material == nullptr) throw std::runtime_error("material not stored");
        return *material;
    }
    /// The one handle a single-world binding holds.
    static const render_toolkit::shader::BoxedMaterialHandle& shared(const render_toolkit::scene::MaterialBinding& binding) {
        // std::get throws std::bad_variant_access if the binding holds anything but the shared
        // form.
        return *std::get<render_toolkit::scene::MaterialBinding::Shared>(binding.value()).handle;
    }

    rp::app::App app;
};

// Mesh and height-field geometries also need the name of their asset, which callers set on the
// returned value or on geoms.back().
inline tsd::multibody::geom::Geometry geom(ShapeType shape, std::array<float, 3> size,
                                           std::optional<std::string> material = std::nullopt,
                                           std::optional<std::array<float, 4>> color = std::nullopt) {
    tsd::multibody::geom::Geometry g;
    g.shape = shape;
    g.size = size;
    g.visual.material = std::move(material);
    g.visual.color = color;
    return g;
}

inline tsd::visual::Material material(std::string name, std::array<float, 4> color, bool tex_uniform = false) {
    tsd::visual::Material m;
    m.name = std::move(name);
    m.color = tsd::visual::Color{color};
    m.tex_uniform = tex_uniform;
    return m;
}

/// A closed box of 2·half extents as an in-memory mesh.
inline tsd::assets::MeshData box_mesh(Eigen::Vector3f half) {
    tsd::assets::MeshData mesh;
    for (int i = 0; i < 8; ++i) {
        // The bits of i choose the signs of x, y and z: vertex 5, binary 101, is (+x, -y, +z). The
        // triangles below rely on this numbering and run counter-clockwise seen from outside.
        mesh.vertices.emplace_back((i & 1 ? 1 : -1) * half.x(), (i & 2 ? 1 : -1) * half.y(), (i & 4 ? 1 : -1) * half.z());
    }
    mesh.triangles = std::vector<tsd::assets::Triangle>{{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                                                        {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    return mesh;
}

inline void add_mesh_asset(tsd::World& world, const std::string& name, tsd::assets::MeshData data) {
    // Named before the data is moved into the asset's buffer, so buffer and asset carry the same
    // name.
    data.name = name;
    tsd::assets::MeshAsset asset;
    asset.source.value = tsd::assets::MeshSource::Buffer{std::move(data)};
    world.assets.add_mesh(name, std::move(asset));
}

using zirivirid::testing::compile;

/// A scratch directory removed with the value.
class ScratchDir {
public:
    // The process id separates test programs running at the same time, the counter separates
    // several directories within one program.
    ScratchDir()
        : path_(std::filesystem::temp_directory_path() /
                ("zirivirid-render-assets-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++))) {
        std::filesystem::create_directories(path_);
    }
    ~ScratchDir() { std::filesystem::remove_all(path_); }
    // A copy would share the path, and the first of the two to be destroyed would delete the
    // directory under the other.
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    // The stream is a temporary, so the file is flushed and closed by the time the call returns.
    void write(const std::string& name, std::string_view text) const { std::ofstream(path_ / name) << text; }

private:
    static int& counter() {
        static int value = 0;
        return value;
    }
    std::filesystem::path path_;
};

}  // namespace zirivirid::io::render::testing
