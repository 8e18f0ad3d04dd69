/*
 * Holds plug-in configuration as nested plain data: Extension maps a key to a Plugin, which lists
 * its instances, and each instance carries key and value strings that nothing here parses.
 */
#pragma once

// Plug-in declarations with named instances and their text configuration.

#include "tarquen_scene_descriptor/record_form.hpp"
#include "vorrik_utils/fields.hpp"

#include <map>
#include <string>
#include <vector>

namespace tarquen_scene_descriptor::extension {

struct PluginInstance {
    /// Unique within its plug-in (checked by the world's name checks).
    std::string name;
    // Keys are unique and kept sorted, so insertion order does not affect comparison.
    std::map<std::string, std::string> config;

    friend bool operator==(const PluginInstance&, const PluginInstance&) = default;
};
VORRIK_FIELDS(PluginInstance, name, config)
constexpr RecordForm tsd_record_form(const PluginInstance*) { return {.name = "PluginInstance"}; }

struct Plugin {
    std::string name;
    std::vector<PluginInstance> instances;

    friend bool operator==(const Plugin&, const Plugin&) = default;
};
VORRIK_FIELDS(Plugin, name, instances)
constexpr RecordForm tsd_record_form(const Plugin*) { return {.name = "Plugin"}; }

struct Extension {
    // The map key and Plugin::name are separate strings; nothing here keeps them equal.
    std::map<std::string, Plugin> plugins;

    friend bool operator==(const Extension&, const Extension&) = default;
};
VORRIK_FIELDS(Extension, plugins)
constexpr RecordForm tsd_record_form(const Extension*) { return {.name = "Extension"}; }

}  // namespace tarquen_scene_descriptor::extension
