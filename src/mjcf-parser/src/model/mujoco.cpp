#include "mjcf/model/mujoco.hpp"

#include "mjcf/error.hpp"

#include <vorrik_utils/merge.hpp>
#include <vorrik_utils/overloaded.hpp>

#include <fmt/format.h>

#include <array>
#include <string_view>
#include <unordered_map>

namespace mjcf {
namespace {

using vorrik_utils::Overloaded;

// One table of first locations per kind of name.
class NameScope {
public:
    explicit NameScope(std::string_view kind) : kind_(kind) {}

    void enter(const std::optional<std::string>& name, const std::string& info) {
        if (!name) return;
        const auto [at, inserted] = first_.try_emplace(*name, &info);
        if (!inserted)
            throw ParseError::invalid_model(
                fmt::format("Duplicate {} name found: `{}`, {} and {}", kind_, *name, *at->second, info));
    }

private:
    std::string_view kind_;
    std::unordered_map<std::string, const std::string*> first_;
};

}  // namespace

std::optional<Compiler> Mujoco::merged_compiler() const { return vorrik_utils::merge::merge_all(compiler); }

void Mujoco::apply_default(const DefaultMap& defaults) {
    for (WorldBody& world : worldbody) world.Body::apply_default(defaults, world.child_class);
    for (Asset& section : asset) {
        for (Material& material : section.material) apply_class_default(material, defaults, std::nullopt);
        for (Mesh& mesh : section.mesh) apply_class_default(mesh, defaults, std::nullopt);
    }
}

void Mujoco::validate() const {
    for (const Asset& section : asset) section.validate();
    for (const WorldBody& world : worldbody) world.validate();
    for (const Visual& section : visual) section.validate();
    check_body_names();
}

void Mujoco::check_body_names() const {
    NameScope bodies("body"), joints("joint"), frames("frame"), geoms("geom"), sites("site"), splats("gsplat"),
        lights("light"), cameras("camera");
    // A stack instead of recursion: the walk takes later siblings first.
    std::vector<const TreeNode*> stack;
    auto push = [&](const std::vector<TreeNode>& nodes) {
        for (const TreeNode& node : nodes) stack.push_back(&node);
    };
    for (const WorldBody& world : worldbody) {
        push(world.child_nodes);
        while (!stack.empty()) {
            const TreeNode* node = stack.back();
            stack.pop_back();
            std::visit(Overloaded{
                           [&](const Body& body) {
                               bodies.enter(body.name, body.info);
                               for (const Joint& joint : body.joints) joints.enter(joint.name, joint.info);
                               if (body.free_joint) joints.enter(body.free_joint->name, body.free_joint->info);
                               push(body.child_nodes);
                           },
                           [&](const Frame& frame) {
                               frames.enter(frame.name, frame.info);
                               push(frame.nodes);
                           },
                           [&](const Geom& geom) { geoms.enter(geom.name, geom.info); },
                           [&](const Site& site) { sites.enter(site.name, site.info); },
                           [&](const GaussianSplat& splat) { splats.enter(splat.name, splat.info); },
                           [&](const Light& light) { lights.enter(light.name, light.info); },
                           [&](const Camera& camera) { cameras.enter(camera.name, camera.info); },
                           [](const Replicate&) {},
                           [](const Attach&) {},
                       },
                       static_cast<const TreeNodeKinds&>(*node));
        }
    }
}

}  // namespace mjcf
