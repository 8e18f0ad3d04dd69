#pragma once

// The root element of an MJCF document: the model name and, per section the
// reader understands, every such section in document order. The keys, in the
// reader's order: "@model", "extension", "compiler", "asset", "default",
// "worldbody", "option", "actuator", "visual", "equality", "contact",
// "tendon", "custom", "sensor", "statistic", "keyframe".

#include "mjcf/de_wrap/table.hpp"
#include "mjcf/model/actuator/actuator.hpp"
#include "mjcf/model/asset/asset.hpp"
#include "mjcf/model/compiler.hpp"
#include "mjcf/model/custom.hpp"
#include "mjcf/model/extension.hpp"
#include "mjcf/model/keyframe.hpp"
#include "mjcf/model/default_.hpp"
#include "mjcf/model/meta.hpp"
#include "mjcf/model/option.hpp"
#include "mjcf/model/others.hpp"
#include "mjcf/model/sections/contact.hpp"
#include "mjcf/model/sections/equality.hpp"
#include "mjcf/model/sections/tendon.hpp"
#include "mjcf/model/sensor/sensor_set.hpp"
#include "mjcf/model/visual.hpp"

#include <optional>
#include <string>
#include <vector>

namespace mjcf {

struct Mujoco {
    std::optional<std::string> model;
    std::vector<Extension> extension;
    std::vector<Compiler> compiler;
    std::vector<Asset> asset;
    /// The top-level default classes as read; taken out to build the map.
    std::vector<DefaultClass> default_;
    std::vector<WorldBody> worldbody;
    std::vector<MjcfOption> options;
    std::vector<Actuator> actuator;
    std::vector<Visual> visual;
    std::vector<EqualitySet> equality;
    std::vector<Contact> contact;
    std::vector<Tendon> tendon;
    std::vector<Custom> custom;
    std::vector<SensorSet> sensor;
    std::vector<SceneStatistic> statistic;
    std::vector<Keyframe> keyframe;

    /// Every `<compiler>` merged in document order, later settings winning;
    /// none without one.
    std::optional<Compiler> merged_compiler() const;

    /// Each world body's tree, then its joints, with the world body's
    /// `child_class`; per asset section its materials, then its meshes; then
    /// the actuator, equality and tendon sections, each element by its own
    /// class. Throws `ParseError` "invalid class {}".
    void apply_default(const DefaultMap& defaults);
    /// The element validators, keyframe lengths, the name scopes and the
    /// splats' clouds, in that order. Throws `ParseError`.
    void validate() const;

    void check_keyframe_len() const;
    /// Set names unique per kind over the body trees, replicates and
    /// attachments not entered.
    void check_body_names() const;
    void check_actuator_names() const;
    void check_sensor_names() const;
    void check_equality_names() const;
    void check_contact_names() const;
    void check_tendon_names() const;
    void check_asset_names() const;
    void check_gaussian_splat_assets() const;
    void check_keyframe_names() const;
    void check_custom_names() const;
    void check_plugin_names() const;
};

/// No "@__info": the root captures no source location.
constexpr auto mjcf_table(const Mujoco*) noexcept {
    return de_wrap::table<Mujoco>("Mujoco",
                                  MJCF_FIELD(Mujoco, model, "@model"),
                                  MJCF_FIELD(Mujoco, extension, "extension"),
                                  MJCF_FIELD(Mujoco, compiler, "compiler"),
                                  MJCF_FIELD(Mujoco, asset, "asset"),
                                  MJCF_FIELD(Mujoco, default_, "default"),
                                  MJCF_FIELD(Mujoco, worldbody, "worldbody"),
                                  MJCF_FIELD(Mujoco, options, "option"),
                                  MJCF_FIELD(Mujoco, actuator, "actuator"),
                                  MJCF_FIELD(Mujoco, visual, "visual"),
                                  MJCF_FIELD(Mujoco, equality, "equality"),
                                  MJCF_FIELD(Mujoco, contact, "contact"),
                                  MJCF_FIELD(Mujoco, tendon, "tendon"),
                                  MJCF_FIELD(Mujoco, custom, "custom"),
                                  MJCF_FIELD(Mujoco, sensor, "sensor"),
                                  MJCF_FIELD(Mujoco, statistic, "statistic"),
                                  MJCF_FIELD(Mujoco, keyframe, "keyframe"));
}

}  // namespace mjcf
