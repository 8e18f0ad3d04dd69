#pragma once

// A robot scene that uses every asset kind, with its asset files on disk:
// the fixture for the world tools that must keep references and file paths
// whole.

#include "world_builders.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace asset_scene {

using namespace world_builders;
namespace fs = std::filesystem;

/// A fresh directory under the system's temporary directory, removed with
/// everything in it when the fixture ends.
class ScratchDirectory {
public:
    ScratchDirectory() {
        std::string pattern = (fs::temp_directory_path() / "tsd-scene-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~ScratchDirectory() { fs::remove_all(path_); }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const fs::path& path() const { return path_; }

    /// Creates an empty file, with its directories, at `relative`.
    void touch(const fs::path& relative) const {
        fs::create_directories((path_ / relative).parent_path());
        std::ofstream(path_ / relative).put('\n');
    }

private:
    fs::path path_;
};

inline assets::MeshAsset mesh_file(const std::string& path) {
    return {.source = {assets::MeshSource::Path{path, {}}}, .transform = {}, .collision_cooking = {}};
}

inline visual::Texture texture_file(const std::string& path) {
    visual::Texture texture;
    texture.source.value = visual::TextureSource::File{path};
    return texture;
}

/// The robot "arm", read from robots/arm/arm.json under `root`: a base
/// link "base" (hinge "hinge") with a child "forearm" (ball joint "ball")
/// and its child "hand". The hand's geometries use a mesh file, an
/// in-memory mesh, a height-field file and the material "steel" (main and
/// layer textures); its site uses "paint"; a splat places "cloud"; its light
/// turns toward the hand and its camera tracks it. The base uses only the mesh "shell" and the
/// material "rust" with the texture "rust_tex". An actuator, a tendon,
/// sensors, an equality constraint and a collision pair refer to items.
inline World arm(const ScratchDirectory& root) {
    for (const char* file : {"meshes/link.stl", "meshes/shell.stl", "textures/steel.png", "textures/normal.png",
                             "textures/rust.png", "terrain.png", "clouds/c.ply"}) {
        root.touch(fs::path("robots/arm") / file);
    }
    World world = world_of("arm", {link("base", {link("forearm", {link("hand")})})});
    world.source_path = root.path() / "robots/arm/arm.json";

    AssetSpecs& catalog = world.assets;
    catalog.meshes["link"] = mesh_file("meshes/link.stl");
    catalog.meshes["shell"] = mesh_file("meshes/shell.stl");
    assets::MeshData memory;
    memory.name = "cube";
    memory.vertices = {Eigen::Vector3f::Zero(), Eigen::Vector3f::UnitX(), Eigen::Vector3f::UnitY()};
    catalog.meshes["cube"] = {.source = {assets::MeshSource::Buffer{memory}}, .transform = {}, .collision_cooking = {}};
    visual::Material steel;
    steel.name = "steel";
    steel.texture_name = "steel_tex";
    steel.layers.push_back({.texture_name = "normal_tex", .role = visual::MaterialRole::Normal});
    catalog.materials["steel"] = steel;
    catalog.materials["paint"].name = "paint";
    catalog.materials["rust"].name = "rust";
    catalog.materials["rust"].texture_name = "rust_tex";
    catalog.textures["steel_tex"] = texture_file("textures/steel.png");
    catalog.textures["normal_tex"] = texture_file("textures/normal.png");
    catalog.textures["rust_tex"] = texture_file("textures/rust.png");
    catalog.textures["sky"].name = "sky";
    catalog.skybox = "sky";
    catalog.hfields["terrain"].source_type.value = assets::HFieldSourceType::Path{"terrain.png", std::nullopt};
    catalog.hfields["bumps"].source_type.value = assets::HFieldSourceType::Buffer{{0.0f}, "bumps"};
    catalog.hfields["bumps"].ncol = catalog.hfields["bumps"].nrow = 1;
    catalog.gaussian_clouds["cloud"].source.path = "clouds/c.ply";

    Link& base = world.hierarchy.bodies[0].link;
    base.joints.push_back(joint("hinge"));
    base.geoms.push_back(geometry("shell"));
    base.geoms[0].mesh = "shell";
    base.geoms[0].visual.material = "rust";
    Link& forearm = base.children[0];
    forearm.joints.push_back(joint("ball", JointType::Ball));
    Link& hand = forearm.children[0];
    hand.joints.push_back(joint("wrist"));
    hand.geoms = {geometry("palm"), geometry("cube"), geometry("pad")};
    hand.geoms[0].mesh = "link";
    hand.geoms[0].visual.material = "steel";
    hand.geoms[1].mesh = "cube";
    hand.geoms[2].hfield = "terrain";
    hand.sites.push_back(a_site("tip"));
    hand.sites[0].material = "paint";
    hand.gaussian_splats.push_back({});
    hand.gaussian_splats[0].name = "glow";
    hand.gaussian_splats[0].asset = "cloud";
    hand.lights.push_back({});
    hand.lights[0].name = "lamp";
    hand.lights[0].mode.value = visual::TrackMode::TargetBody{"hand"};
    hand.cameras.push_back(a_camera("eye"));
    hand.cameras[0].track_target = "hand";
    world.hierarchy.geoms.push_back(geometry("floor"));
    world.hierarchy.geoms[0].hfield = "bumps";

    world.actuators.push_back({});
    world.actuators[0].name = "motor";
    world.actuators[0].target.value = actuator::ActuatorTarget::Joint{"wrist"};
    world.tendon_set.joint_tendons.push_back({});
    world.tendon_set.joint_tendons[0].name = "cable";
    world.tendon_set.joint_tendons[0].joints.push_back({"wrist", 1.0f});
    world.sensors.joint.push_back({.name = "angle", .joint = "wrist", .type_ = {}});
    world.sensors.touch.push_back({.name = "touch", .site = "tip"});
    world.sensors.contact.push_back({});
    world.sensors.contact[0].match_.value = sensor::ContactMatch::GeomPair{"palm", "pad"};
    world.sensors.lidar.push_back({});
    world.sensors.lidar[0].site = "tip";
    world.equality_constraint_set.joints.push_back({});
    world.equality_constraint_set.joints[0].joint_a = "wrist";
    world.collision_ignores.link_pairs.push_back({"hand", "forearm"});
    return world;
}

/// The scene "table", read from scenes/s.json under `root`, with a fixed
/// body whose base link "table" has the child "mount".
inline World table(const ScratchDirectory& root) {
    root.touch("scenes/s.json");
    World world = world_of("table", {link("table", {link("mount")})});
    world.source_path = root.path() / "scenes/s.json";
    return world;
}

}  // namespace asset_scene
