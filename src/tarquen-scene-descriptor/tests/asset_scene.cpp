#include "asset_scene.hpp"

#include <cstdlib>
#include <fstream>

namespace asset_scene {
namespace {

assets::MeshAsset mesh_file(const std::string& path) {
    return {.source = {assets::MeshSource::Path{path, {}}}, .transform = {}, .collision_cooking = {}};
}

visual::Texture texture_file(const std::string& path) {
    visual::Texture texture;
    texture.source.value = visual::TextureSource::File{path};
    return texture;
}

}  // namespace

ScratchDirectory::ScratchDirectory() {
    std::string pattern = (fs::temp_directory_path() / "tsd-scene-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
}

ScratchDirectory::~ScratchDirectory() { fs::remove_all(path_); }

void ScratchDirectory::touch(const fs::path& relative) const {
    fs::create_directories((path_ / relative).parent_path());
    std::ofstream(path_ / relative).put('\n');
}

World arm(const ScratchDirectory& root) {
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

World table(const ScratchDirectory& root) {
    root.touch("scenes/s.json");
    World world = world_of("table", {link("table", {link("mount")})});
    world.source_path = root.path() / "scenes/s.json";
    return world;
}

}  // namespace asset_scene
