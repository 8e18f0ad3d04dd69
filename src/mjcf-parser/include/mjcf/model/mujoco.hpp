#pragma once

// The root element of an MJCF document: the model name and, per section the
// reader understands, every such section in document order. The keys, in the
// reader's order: "@model", "extension", "compiler", "asset", "default",
// "worldbody", "option", "actuator", "visual", "equality", "contact",
// "tendon", "custom", "sensor", "statistic", "keyframe"; a section whose
// record does not exist yet is read as ignored.

#include "mjcf/de_wrap/table.hpp"
#include "mjcf/model/asset/asset.hpp"
#include "mjcf/model/compiler.hpp"
#include "mjcf/model/custom.hpp"
#include "mjcf/model/extension.hpp"
#include "mjcf/model/keyframe.hpp"
#include "mjcf/model/default_.hpp"
#include "mjcf/model/meta.hpp"
#include "mjcf/model/option.hpp"
#include "mjcf/model/others.hpp"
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
    std::vector<Visual> visual;
    std::vector<Custom> custom;
    std::vector<SceneStatistic> statistic;
    std::vector<Keyframe> keyframe;

    /// Every `<compiler>` merged in document order, later settings winning;
    /// none without one.
    std::optional<Compiler> merged_compiler() const;

    /// Each world body's tree, then its joints, with the world body's
    /// `child_class`; then per asset section its materials, then its meshes.
    /// Throws `ParseError` "invalid class {}".
    void apply_default(const DefaultMap& defaults);
    /// The asset sections, the world bodies in order, the visual sections in
    /// order, then the body-tree names. Throws `ParseError`.
    void validate() const;
    /// Set names unique per kind over the body trees, replicates and
    /// attachments not entered. Throws `ParseError`.
    void check_body_names() const;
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
                                  MJCF_FIELD(Mujoco, visual, "visual"),
                                  MJCF_FIELD(Mujoco, custom, "custom"),
                                  MJCF_FIELD(Mujoco, statistic, "statistic"),
                                  MJCF_FIELD(Mujoco, keyframe, "keyframe"));
}

}  // namespace mjcf
