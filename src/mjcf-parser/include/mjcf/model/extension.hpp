#pragma once

// The `<extension>` section: plug-in declarations with named instances and
// their key-value configuration. All of it is plain text: no plug-in name
// or value ever loads a library or runs code; the compile only looks the
// conveyor plug-in up by name. Sections merge by appending.

#include "mjcf/de_wrap/table.hpp"

#include <string>
#include <vector>

namespace mjcf {

struct PluginConfig {
    std::string key;
    std::string value;
};

constexpr auto mjcf_table(const PluginConfig*) noexcept {
    return de_wrap::table<PluginConfig>("PluginConfig", MJCF_REQUIRED_FIELD(PluginConfig, key, "@key"),
                                        MJCF_REQUIRED_FIELD(PluginConfig, value, "@value"));
}

struct PluginInstance {
    std::string name;
    std::vector<PluginConfig> config;
    std::string info;
};

constexpr auto mjcf_table(const PluginInstance*) noexcept {
    return de_wrap::table<PluginInstance>("PluginInstance", MJCF_REQUIRED_FIELD(PluginInstance, name, "@name"),
                                          MJCF_FIELD(PluginInstance, config, "config"),
                                          MJCF_FIELD(PluginInstance, info, "@__info"));
}

/// One declared plug-in.
struct PluginDeclear {
    std::string plugin;
    std::vector<PluginInstance> instance;
};

constexpr auto mjcf_table(const PluginDeclear*) noexcept {
    return de_wrap::table<PluginDeclear>("PluginDeclear", MJCF_REQUIRED_FIELD(PluginDeclear, plugin, "@plugin"),
                                         MJCF_FIELD(PluginDeclear, instance, "instance"));
}

/// At least one `<plugin>`.
struct Extension {
    std::vector<PluginDeclear> plugin;
};

constexpr auto mjcf_table(const Extension*) noexcept {
    return de_wrap::table<Extension>("Extension", MJCF_REQUIRED_FIELD(Extension, plugin, "plugin"));
}

}  // namespace mjcf
