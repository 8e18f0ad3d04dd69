/*
 * Reads solver settings from the text entries of custom sections, and turns extension sections
 * into plugins with their instances. Both walk the sections in document order and write into a
 * single result, so a later entry replaces an earlier one of the same name. A bad option value
 * raises a compile LoadError from within at_element, which is given the entry's info.
 */
#include "mjcf2tsd/custom.hpp"

#include "mjcf2tsd/located.hpp"

#include <common_compiler/error.hpp>
#include <common_compiler/number_grammar.hpp>

#include <fmt/format.h>

#include <cstdint>
#include <optional>

namespace mjcf2tsd {
namespace {

using common_compiler::LoadError;
using tarquen_scene_descriptor::physics::SolverType;

// Accepts 0 to 5. Text that is no unsigned number throws, and so does a value such as 6.
std::uint64_t friction_model(const std::string& text) {
    const std::optional<std::uint64_t> value = common_compiler::parse_unsigned<std::uint64_t>(text);
    if (!value) throw LoadError::compile(fmt::format("Invalid friction model index: {}", text));
    if (*value > 5) throw LoadError::compile("Friction model does not allowed more than 5!");
    return *value;
}

// One text entry; other names are no option of ours.
void read_option(const mjcf::Text& text, TarquenOptions& out) {
    // Names and values match exactly, so "pgs" is accepted and "PGS" throws.
    if (text.name == "solver_type") {
        if (text.data == "pgs") {
            out.solver_type = SolverType::PGS;
        } else if (text.data == "pgs_impr") {
            out.solver_type = SolverType::PGSIMPR;
        } else if (text.data == "newton") {
            out.solver_type = SolverType::Newton;
        } else {
            throw LoadError::compile(fmt::format("Unknown solver type: {}", text.data));
        }
    } else if (text.name == "friction_model") {
        out.friction_model = friction_model(text.data);
    }
}

}  // namespace

// Settings that no entry names keep the defaults of TarquenOptions.
TarquenOptions compile_custom(const std::vector<mjcf::Custom>& sections) {
    TarquenOptions out;
    for (const mjcf::Custom& section : sections) {
        for (const mjcf::Text& text : section.text) at_element(text.info, [&] { read_option(text, out); });
    }
    return out;
}

tarquen_scene_descriptor::extension::Extension compile_extension(const std::vector<mjcf::Extension>& sections) {
    tarquen_scene_descriptor::extension::Extension out;
    for (const mjcf::Extension& section : sections) {
        for (const mjcf::PluginDeclear& declaration : section.plugin) {
            tarquen_scene_descriptor::extension::Plugin plugin;
            plugin.name = declaration.plugin;
            for (const mjcf::PluginInstance& instance : declaration.instance) {
                tarquen_scene_descriptor::extension::PluginInstance compiled;
                compiled.name = instance.name;
                for (const mjcf::PluginConfig& config : instance.config) compiled.config[config.key] = config.value;
                plugin.instances.push_back(std::move(compiled));
            }
            // The map is keyed by plugin name: a second declaration of one plugin replaces the
            // first together with its instances, and the two lists are not joined.
            out.plugins[declaration.plugin] = std::move(plugin);
        }
    }
    return out;
}

}  // namespace mjcf2tsd
