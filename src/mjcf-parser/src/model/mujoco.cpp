/*
 * Runs the model-wide steps: it spreads default classes over all elements, and checks what can be
 * judged only with the whole document at hand. These are names repeated within a kind, splats that
 * refer to undeclared assets, and keyframes whose lengths do not match the model. Elements are
 * validated first, then the cross checks run, and the first failure throws. The cross checks
 * gather names or counts over all sections of a kind, since a document may repeat a section.
 */
#include "mjcf/model/mujoco.hpp"

#include "mjcf/error.hpp"
#include "mjcf/utils.hpp"

#include <vorrik_utils/merge.hpp>
#include <vorrik_utils/overloaded.hpp>

#include <fmt/format.h>

#include <array>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace mjcf {
namespace {

using vorrik_utils::Overloaded;

// One table of first locations per kind of name.
class NameScope {
public:
    // The kind is kept as a view, so it must outlive the scope; the callers pass string literals.
    explicit NameScope(std::string_view kind) : kind_(kind) {}

    // Elements without a name cannot clash and are skipped.
    void enter(const std::optional<std::string>& name, const std::string& info) {
        if (name) enter(*name, info);
    }

    // Keeps the address of `info`, not a copy, so the string must live as long as the scope. The
    // name itself is copied into the table and may be a temporary.
    void enter(const std::string& name, const std::string& info) {
        // On a repeat try_emplace leaves the old entry alone, so `at` still gives the location
        // entered first and the message can show both.
        const auto [at, inserted] = first_.try_emplace(name, &info);
        if (!inserted)
            throw ParseError::invalid_model(
                fmt::format("Duplicate {} name found: `{}`, {} and {}", kind_, name, *at->second, info));
    }

private:
    std::string_view kind_;
    std::unordered_map<std::string, const std::string*> first_;
};

// Whether any world body's tree holds an attach or a replicate, at any depth.
struct TreeContent {
    bool attach = false;
    bool replicate = false;
};

// Node lists are visited in no particular order, which is fine because the flags are only ever
// raised.
TreeContent tree_content(const std::vector<WorldBody>& worldbody) {
    TreeContent found;
    std::vector<const std::vector<TreeNode>*> stack;
    for (const WorldBody& world : worldbody) stack.push_back(&world.child_nodes);
    while (!stack.empty()) {
        const std::vector<TreeNode>* nodes = stack.back();
        stack.pop_back();
        for (const TreeNode& node : *nodes)
            std::visit(Overloaded{
                           [&](const Body& body) { stack.push_back(&body.child_nodes); },
                           [&](const Frame& frame) { stack.push_back(&frame.nodes); },
                           [&](const Replicate& replicate) {
                               found.replicate = true;
                               // The walk goes on below a replicate, since an attach may be nested
                               // inside it.
                               stack.push_back(&replicate.child_nodes);
                           },
                           [&](const Attach&) { found.attach = true; },
                           [](const auto&) {},
                       },
                       static_cast<const TreeNodeKinds&>(node));
    }
    return found;
}

// Values that are not given are not compared. The text is parsed here only to count its numbers.
void check_key_length(const Key& key, const std::optional<std::string>& values, std::string_view what,
                      std::string_view model_count, std::uint64_t count) {
    if (!values) return;
    const std::size_t given = utils::parse_vec<float>(*values).size();
    if (given != count)
        throw ParseError::invalid_model(fmt::format("Keyframe {} {} length {} does not match model {} {}",
                                                    key.name.value_or(""), what, given, model_count, count));
}

}  // namespace

std::optional<Compiler> Mujoco::merged_compiler() const { return vorrik_utils::merge::merge_all(compiler); }

void Mujoco::apply_default(const DefaultMap& defaults) {
    // The qualified call picks Body's version, whatever WorldBody itself declares. The world's own
    // class is the starting point, as nothing encloses it.
    for (WorldBody& world : worldbody) world.Body::apply_default(defaults, world.child_class);
    for (Actuator& section : actuator)
        for (ActuatorType& element : section.elements) element.apply_default(defaults);
    for (EqualitySet& section : equality) section.apply_default(defaults);
    for (Tendon& section : tendon) section.apply_default(defaults);
    for (Asset& section : asset) {
        // Assets stand outside the body tree, so there is no enclosing class to pass on.
        for (Material& material : section.material) apply_class_default(material, defaults, std::nullopt);
        for (Mesh& mesh : section.mesh) apply_class_default(mesh, defaults, std::nullopt);
    }
}

// Each section is validated before the cross checks, so the coordinate counts are taken from trees
// whose replicate counts are known to be above zero.
void Mujoco::validate() const {
    for (const Asset& section : asset) section.validate();
    for (const WorldBody& world : worldbody) world.validate();
    for (const Actuator& section : actuator)
        for (const ActuatorType& element : section.elements) element.validate();
    for (const Visual& section : visual) section.validate();
    for (const EqualitySet& section : equality) section.validate();
    for (const SensorSet& section : sensor) section.validate();
    check_keyframe_len();
    check_body_names();
    check_actuator_names();
    check_sensor_names();
    check_equality_names();
    check_contact_names();
    check_tendon_names();
    check_asset_names();
    check_gaussian_splat_assets();
    check_keyframe_names();
    check_custom_names();
    check_plugin_names();
}

void Mujoco::check_keyframe_len() const {
    // Without keyframes there is nothing to compare, and the tree walks are saved.
    if (keyframe.empty()) return;
    // An attach brings coordinates and actuators the parse does not see, and
    // a replicate repeats actuators: those lengths are left to the compile.
    const TreeContent content = tree_content(worldbody);
    std::uint64_t nq = 0;
    std::uint64_t nv = 0;
    // Totals of several world bodies can overflow together even if each one fits, so this sum is
    // checked as well.
    auto add = [](std::uint64_t& total, std::uint64_t more, const std::string& info) {
        if (__builtin_add_overflow(total, more, &total))
            throw ParseError::invalid_model(fmt::format("coordinate count overflows 64 bits {}", info));
    };
    // With an attach the totals stay zero and are not used, because the length checks below are
    // skipped on the same condition.
    if (!content.attach)
        for (const WorldBody& world : worldbody) {
            add(nq, world.nqpos(), world.info);
            add(nv, world.nqvel(), world.info);
        }
    std::uint64_t nu = 0;
    for (const Actuator& section : actuator) nu += section.elements.size();
    for (const Keyframe& section : keyframe)
        for (const Key& key : section.key) {
            // A replicate does not stand in the way here, because nqpos and nqvel already multiply
            // by its count. For a model with one free joint and one hinge, qpos needs 7 + 1 = 8
            // values and qvel 6 + 1 = 7.
            if (!content.attach) {
                check_key_length(key, key.qpos, "qpos", "nqpos", nq);
                check_key_length(key, key.qvel, "qvel", "nqvel", nv);
            }
            // The actuator total counts the elements as written, so it can be compared only if
            // neither an attach nor a replicate is present.
            if (!content.attach && !content.replicate) check_key_length(key, key.ctrl, "ctrl", "actuators", nu);
        }
}

// The scopes live across all world bodies, so a name may not recur in a second one either. Each
// kind has its own scope: a body and a geom may share a name, two geoms may not.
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
            // As later siblings come off first, the location named first in a duplicate message
            // can be the one further down in the document.
            const TreeNode* node = stack.back();
            stack.pop_back();
            // Names beneath a replicate are not entered: this walk stops there, while tree_content
            // and the splat check go on into it.
            std::visit(Overloaded{
                           [&](const Body& body) {
                               bodies.enter(body.name, body.info);
                               for (const Joint& joint : body.joints) joints.enter(joint.name, joint.info);
                               // A free joint shares the scope of the ordinary joints, so the two
                               // may not have the same name.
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

// One scope serves every actuator type and section, so a motor and a position actuator may not
// share a name.
void Mujoco::check_actuator_names() const {
    NameScope names("actuator");
    for (const Actuator& section : actuator)
        for (const ActuatorType& element : section.elements) names.enter(element.name(), element.info());
}

void Mujoco::check_sensor_names() const {
    NameScope names("sensor");
    for (const SensorSet& section : sensor)
        section.name_info([&](const std::optional<std::string>& name, const std::string& info) { names.enter(name, info); });
}

void Mujoco::check_equality_names() const {
    // Joint, connect and weld constraints draw on one common set of names.
    NameScope names("equality");
    for (const EqualitySet& section : equality) {
        for (const EqualityJoint& element : section.joint) names.enter(element.name, element.info);
        for (const EqualityConnect& element : section.connect) names.enter(element.name, element.info);
        for (const EqualityWeld& element : section.weld) names.enter(element.name, element.info);
    }
}

void Mujoco::check_contact_names() const {
    NameScope names("contact exclude");
    for (const Contact& section : contact)
        for (const Exclude& element : section.exclude) names.enter(element.name, element.info);
}

void Mujoco::check_tendon_names() const {
    NameScope names("tendon fixed");
    for (const Tendon& section : tendon)
        for (const Fixed& element : section.fixed) names.enter(element.name, element.info);
}

// Each asset kind has a scope of its own, filled across all asset sections, so a mesh and a
// texture may have the same name.
void Mujoco::check_asset_names() const {
    NameScope meshes("mesh"), textures("texture"), materials("material"), hfields("hfield"),
        clouds("gsplat asset"), models("model"), lidars("lidar asset");
    // An asset with neither name nor file (a builtin skybox) has no name to repeat.
    auto enter_named = [](NameScope& scope, const std::string& name, const std::string& info) {
        // An empty name stands for having none; without this test two such assets would be
        // reported as duplicates of each other.
        if (!name.empty()) scope.enter(name, info);
    };
    for (const Asset& section : asset) {
        // A mesh without a name goes by its file stem, so it clashes with another mesh that is
        // given that name outright.
        for (const Mesh& mesh : section.mesh) enter_named(meshes, mesh.name ? *mesh.name : mesh.file_stem(), mesh.info);
        for (const Texture& texture : section.texture) enter_named(textures, texture.name_or_stem(), texture.info);
        for (const Material& material : section.material) {
            // A material has no file to take a name from, so a missing name is an error instead of
            // being skipped.
            if (!material.name)
                throw ParseError::invalid_model(fmt::format("Material must have a name: {}", material.info));
            materials.enter(*material.name, material.info);
        }
        for (const HField& hfield : section.hfield) enter_named(hfields, hfield.name_or_stem(), hfield.info);
        for (const GaussianCloud& cloud : section.gsplat) clouds.enter(cloud.name, cloud.info);
        for (const Model& model : section.model) models.enter(model.name, model.info);
        for (const LidarAsset& lidar : section.lidar) lidars.enter(lidar.name, lidar.info);
    }
}

// Must look through all asset sections before the tree walk, so that a splat may refer to an asset
// declared in any of them.
void Mujoco::check_gaussian_splat_assets() const {
    // Views into the names held by the model, which is const here, so they stay good for the whole
    // check.
    std::unordered_set<std::string_view> clouds;
    for (const Asset& section : asset)
        for (const GaussianCloud& cloud : section.gsplat) clouds.insert(cloud.name);
    std::vector<const TreeNode*> stack;
    auto push = [&](const std::vector<TreeNode>& nodes) {
        for (const TreeNode& node : nodes) stack.push_back(&node);
    };
    for (const WorldBody& world : worldbody) push(world.child_nodes);
    while (!stack.empty()) {
        const TreeNode* node = stack.back();
        stack.pop_back();
        std::visit(Overloaded{
                       [&](const Body& body) { push(body.child_nodes); },
                       [&](const Frame& frame) { push(frame.nodes); },
                       [&](const Replicate& replicate) { push(replicate.child_nodes); },
                       [&](const GaussianSplat& splat) {
                           // An exact match is required, and the message falls back to a
                           // placeholder for a splat without a name.
                           if (!clouds.contains(splat.asset))
                               throw ParseError::invalid_model(
                                   fmt::format("gsplat '{}' references unknown asset '{}' {}",
                                               splat.name.value_or("<unnamed>"), splat.asset, splat.info));
                       },
                       [](const auto&) {},
                   },
                   static_cast<const TreeNodeKinds&>(*node));
    }
}

void Mujoco::check_keyframe_names() const {
    // Keys share one scope over all keyframe sections, and unnamed keys may occur any number of
    // times.
    NameScope names("keyframe key");
    for (const Keyframe& section : keyframe)
        for (const Key& key : section.key) names.enter(key.name, key.info);
}

void Mujoco::check_custom_names() const {
    // Two scopes, so a numeric and a text entry may have the same name.
    NameScope numerics("custom numeric"), texts("custom text");
    for (const Custom& section : custom) {
        for (const Numeric& entry : section.numeric) numerics.enter(entry.name, entry.info);
        for (const Text& entry : section.text) texts.enter(entry.name, entry.info);
    }
}

void Mujoco::check_plugin_names() const {
    // Instances of different plugins share the scope too, so a name has to be unique over all
    // extensions, not just within its plugin.
    NameScope names("plugin instance");
    for (const Extension& section : extension)
        for (const PluginDeclear& plugin : section.plugin)
            for (const PluginInstance& instance : plugin.instance) names.enter(instance.name, instance.info);
}

}  // namespace mjcf
