/*
 * Turns each parsed actuator element into a scene-descriptor actuator, in two passes over
 * different data. First the compiled bodies are walked to learn which joint names are free or ball
 * and what limits they have. Then the elements are dispatched by kind, and each kind builds its
 * own parameters before a shared step adds name, target, ranges and gear. The first pass has to
 * run on the finished body tree, since the second looks joints up by name to choose targets and
 * inherit ranges. An unsupported element is logged and left out, while invalid values throw and
 * stop the compile.
 */
#include "mjcf2tsd/actuator.hpp"

#include "mjcf2tsd/body.hpp"
#include "mjcf2tsd/located.hpp"

#include <common_compiler/error.hpp>
#include <vorrik_log/log.hpp>
#include <vorrik_utils/format.hpp>

#include <fmt/format.h>

#include <cmath>
#include <limits>

namespace mjcf2tsd {
namespace {

namespace act = tarquen_scene_descriptor::actuator;
namespace mb = tarquen_scene_descriptor::multibody;
using common_compiler::LoadError;
using Range = tarquen_scene_descriptor::physics::Range;
constexpr std::string_view kTarget = "mjcf2tsd::compile::actuator";

std::string shown(const std::optional<std::string>& name) { return name.value_or("<unnamed>"); }

// Depth-first over the link tree, adding to `out`. If two joints share a name, the range of the
// one visited last stays.
void walk(const mb::Link& link, JointOptions& out) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    for (const mb::Joint& joint : link.joints) {
        // Actuators refer to joints by name, so an unnamed joint could not be looked up.
        if (!joint.name) continue;
        // An infinite range on both sides means no limit. Leaving it out makes a later
        // inheritrange lookup miss, instead of deriving a control range from infinities.
        if (!(joint.pos_limit == Range{-kInf, kInf})) out.joint_ranges[*joint.name] = joint.pos_limit;
        if (joint.type_ == mb::JointType::Ball) out.ball_joints.insert(*joint.name);
    }
    for (const mb::Link& child : link.children) walk(child, out);
}

// A joint wins over a tendon when both are given; `position` relies on this order. Empty when
// neither is set, which callers answer with a warning and no actuator. A name is not checked for
// existence here: one that is not a known free joint becomes a plain Joint target.
template <class E>
std::optional<act::ActuatorTarget> target(const E& element, const ActuatorContext& context) {
    if (element.joint) {
        if (context.joints.free_joints.contains(*element.joint)) return act::ActuatorTarget{act::ActuatorTarget::FloatingBase{*element.joint}};
        return act::ActuatorTarget{act::ActuatorTarget::Joint{*element.joint}};
    }
    if (element.tendon) return act::ActuatorTarget{act::ActuatorTarget::Tendon{*element.tendon}};
    return std::nullopt;
}

std::optional<std::array<float, 2>> pair(const auto& range) {
    if (!range) return std::nullopt;
    return std::array{(*range)[0], (*range)[1]};
}

// Values given replace the defaults from the front, so a gear of "2" yields {2, 0, 0, 0, 0, 0}.
// Entries past the sixth are dropped.
std::array<float, 6> gear(const std::optional<mjcf::FloatList>& list) {
    std::array<float, 6> out{1.0F, 0.0F, 0.0F, 0.0F, 0.0F, 0.0F};
    if (list) std::copy_n(list->begin(), std::min<std::size_t>(list->size(), 6), out.begin());
    return out;
}

/// Ranges and gear common to every kind; `ctrl` may be inherited.
template <class E>
act::Actuator common(const E& element, act::ActuatorType type, act::ActuatorTarget to, const ActuatorContext& context,
                     const std::optional<std::array<float, 2>>& ctrl) {
    // `ctrl` comes in separately from the element because `position` may have computed it from a
    // joint or tendon range. An inverted or NaN range makes `obtain_range` fail.
    act::Actuator out;
    out.name = element.name;
    out.actuator_type = std::move(type);
    out.target = std::move(to);
    out.ctrlrange = obtain_range(element.ctrllimited, ctrl, context.options.auto_limits, "ctrl");
    out.forcerange = obtain_range(element.forcelimited, pair(element.forcerange), context.options.auto_limits, "force");
    out.gear = gear(element.gear);
    return out;
}

void transmission_warning(std::string_view kind, const std::optional<std::string>& name) {
    vorrik_log::warn(kTarget, "Ignored {} actuator:{} with unsupport transmission types: jointinparent, site, refsite, body",
                     kind, shown(name));
}

// The result has exactly three coefficients. `lead` survives only when the list is absent or
// empty: with lead 1, no list gives {1, 0, 0} and a list of {5} gives {5, 0, 0}.
std::vector<float> completed(const std::optional<mjcf::FloatList>& list, float lead) {
    std::vector<float> out(11, 0.0F);
    out[0] = lead;
    if (list) std::copy_n(list->begin(), std::min<std::size_t>(list->size(), 11), out.begin());
    // Up to eleven values are accepted above, but those after the third are discarded without a
    // message.
    out.resize(3);
    return out;
}

/// `element` names the kind as written: "general" or the shortcut that
/// spelled `e`.
std::optional<act::Actuator> general(const mjcf::General& e, const ActuatorContext& context, std::string_view element) {
    act::GeneralParam param;
    const auto unsupported = [&](std::string_view attribute, std::string_view kind) {
        vorrik_log::warn(kTarget, "{} {} is not supported yet, will be ignored", kind, attribute);
        vorrik_log::warn(kTarget, "Ignored {} actuator:{} with unsupported {}:{}", element, shown(e.name), attribute, kind);
    };
    // Muscle and User are turned away before each cast below, so the casts see only the remaining
    // kinds. They convert by numeric value, so those enumerators must keep equal values in both
    // enums. These exits also come before the dynprm check: a muscle with a bad dynprm is skipped
    // with a warning, not refused.
    const auto dyn = e.dyntype.value_or(mjcf::DynType::None);
    if (dyn == mjcf::DynType::Muscle || dyn == mjcf::DynType::User) {
        unsupported("dyntype", dyn == mjcf::DynType::Muscle ? "Muscle" : "User");
        return std::nullopt;
    }
    param.dyntype = static_cast<act::DynType>(dyn);
    const auto gain = e.gaintype.value_or(mjcf::GainType::Fixed);
    if (gain == mjcf::GainType::Muscle || gain == mjcf::GainType::User) {
        unsupported("gaintype", gain == mjcf::GainType::Muscle ? "Muscle" : "User");
        return std::nullopt;
    }
    param.gain = static_cast<act::GainType>(gain);
    const auto bias = e.biastype.value_or(mjcf::BiasType::None);
    if (bias == mjcf::BiasType::Muscle || bias == mjcf::BiasType::User) {
        unsupported("biastype", bias == mjcf::BiasType::Muscle ? "Muscle" : "User");
        return std::nullopt;
    }
    param.bias = static_cast<act::BiasType>(bias);
    // The lead of 1 lets an element without dynprm pass the positivity check. An explicit 0 is
    // refused whatever the dyntype, None included.
    param.dynprm = completed(e.dynprm, 1.0F);
    // NaN would slip through a "<= 0" test; it fails as well.
    if (!(param.dynprm[0] > 0.0F)) throw LoadError::compile("dynprm[0] must be positive");
    param.gainprm = completed(e.gainprm, 1.0F);
    // The actuator's gain is its first coefficient alone, whatever the type.
    if (param.gain == act::GainType::Affine && (param.gainprm[1] != 0.0F || param.gainprm[2] != 0.0F)) {
        vorrik_log::warn(kTarget, "The length and velocity terms of the affine gain of {} actuator:{} are not supported yet, "
                                  "will be ignored", element, shown(e.name));
    }
    // Unlike dynprm and gainprm, the lead here is 0, so an absent list adds no bias.
    param.biasprm = completed(e.biasprm, 0.0F);
    param.actearly = e.actearly.value_or(false);
    param.actrange = obtain_range(e.actlimited, pair(e.actrange), context.options.auto_limits, "act");
    // Resolved after the parameters, so a non-positive dynprm throws even for an element that
    // would be dropped for lacking a joint or tendon.
    auto to = target(e, context);
    if (!to) {
        transmission_warning(element, e.name);
        return std::nullopt;
    }
    return common(e, {act::ActuatorType::General{param}}, *to, context, pair(e.ctrlrange));
}

std::optional<act::Actuator> position(const mjcf::Position& e, const ActuatorContext& context) {
    // Rejects NaN, infinities and negatives; zero is accepted.
    const auto valid = [](float v) { return std::isfinite(v) && !(v < 0.0F); };
    act::PositionParam param;
    // kv takes precedence: when it is present, dampratio is neither validated nor used. With
    // neither, `param` keeps its default damping.
    if (e.kv) {
        if (!valid(*e.kv)) {
            throw LoadError::compile(fmt::format("Position actuator {} has invalid kv: {}", shown(e.name),
                                                 vorrik_utils::format::debug_f32(*e.kv)));
        }
        param.damping_value = *e.kv;
    } else if (e.dampratio) {
        if (!valid(*e.dampratio)) {
            throw LoadError::compile(fmt::format("Position actuator {} has invalid dampratio: {}", shown(e.name),
                                                 vorrik_utils::format::debug_f32(*e.dampratio)));
        }
        param.damping_type = act::DampingType::Dampratio;
        param.damping_value = *e.dampratio;
    }
    const auto g = gear(e.gear);
    // A damping ratio is accepted only for a target with a single degree of freedom and a usable
    // gear, hence the refusals below. They run before the target is resolved, so they throw where
    // a missing transmission would only warn.
    if (param.damping_type == act::DampingType::Dampratio) {
        const std::string name = shown(e.name);
        if (!std::isfinite(g[0]) || g[0] == 0.0F) {
            throw LoadError::compile(fmt::format("Position actuator {} with dampratio requires non-zero finite gear[0]", name));
        }
        // A tendon counts only without a joint, matching the precedence in `target`.
        if (!e.joint && e.tendon) {
            throw LoadError::compile(
                fmt::format("Position actuator {} with dampratio cannot be attached to tendon {} yet", name, *e.tendon));
        }
        if (e.joint && context.joints.free_joints.contains(*e.joint)) {
            throw LoadError::compile(fmt::format("Position actuator {} with dampratio cannot be attached to free joint {} "
                                                 "(multi-DoF joints require explicit kv)", name, *e.joint));
        }
        if (e.joint && context.joints.ball_joints.contains(*e.joint)) {
            throw LoadError::compile(fmt::format("Position actuator {} with dampratio cannot be attached to ball joint {} "
                                                 "(multi-DoF joints require explicit kv)", name, *e.joint));
        }
    }
    auto to = target(e, context);
    if (!to) {
        vorrik_log::warn(kTarget, "Ignored position actuator: {} with unsupported transmission types: jointinparent, site, "
                                  "refsite, body", shown(e.name));
        return std::nullopt;
    }
    auto ctrl = pair(e.ctrlrange);
    // An explicit ctrlrange wins over inheritrange. Otherwise the range of the joint or tendon is
    // scaled about its midpoint: limits [-1, 3] with inheritrange 0.5 give m = 1, h = 1 and a
    // control range of [0, 2]. A target without a recorded range leaves `ctrl` empty.
    if (!ctrl && e.inheritrange) {
        const auto& ranges = e.joint ? context.joints.joint_ranges : context.tendon_ranges;
        // Reading the tendon is valid here because `target` returned a value, so one of the two is
        // set.
        const auto found = ranges.find(e.joint ? *e.joint : *e.tendon);
        if (found != ranges.end()) {
            const float m = (found->second.lower + found->second.upper) * 0.5F;
            const float h = (found->second.upper - found->second.lower) * 0.5F * *e.inheritrange;
            ctrl = std::array{m - h, m + h};
        }
    }
    param.kp = e.kp.value_or(1.0F);
    param.timeconst = e.timeconst.value_or(0.0F);
    return common(e, {act::ActuatorType::Position{param}}, *to, context, ctrl);
}

std::optional<act::Actuator> compile_element(const mjcf::ActuatorType& element, const ActuatorContext& context) {
    return std::visit(
        [&](const auto& e) -> std::optional<act::Actuator> {
            using T = std::decay_t<decltype(e)>;
            // The branches are tested in order, and the last takes whatever is left: anything but
            // Motor is treated as Velocity and must have a kv. A new kind that is not a shortcut
            // needs its own branch before it.
            if constexpr (std::is_same_v<T, mjcf::General>) {
                return general(e, context, mjcf::kActuatorElement<T>);
            } else if constexpr (mjcf::ActuatorShortcut<T>) {
                if constexpr (std::is_same_v<T, mjcf::IntVelocity>) {
                    if (e.inheritrange) {
                        vorrik_log::warn(kTarget, "The inheritrange of intvelocity actuator:{} is not supported yet, will be "
                                                  "ignored", shown(e.name));
                    }
                }
                // Shortcuts are rewritten as a general actuator and share its checks, but pass
                // their own element name so that warnings show what the user wrote.
                return general(e.as_general(), context, mjcf::kActuatorElement<T>);
            } else if constexpr (std::is_same_v<T, mjcf::Position>) {
                return position(e, context);
            } else if constexpr (std::is_same_v<T, mjcf::Adhesion>) {
                // Adhesion acts on a link named by `body`, so it bypasses `target` and the
                // missing-transmission warning.
                return common(e, {act::ActuatorType::Adhesion{e.gain.value_or(1.0F)}},
                              {act::ActuatorTarget::Link{e.body.value_or("")}}, context, pair(e.ctrlrange));
            } else {
                constexpr bool motor = std::is_same_v<T, mjcf::Motor>;
                auto to = target(e, context);
                if (!to) {
                    transmission_warning(motor ? "motor" : "velocity", e.name);
                    return std::nullopt;
                }
                act::ActuatorType type;
                if constexpr (motor) {
                    type = {act::ActuatorType::Motor{}};
                } else {
                    type = {act::ActuatorType::Velocity{e.kv.value_or(1.0F)}};
                }
                return common(e, std::move(type), *to, context, pair(e.ctrlrange));
            }
        },
        static_cast<const mjcf::ActuatorKinds&>(element));
}

}  // namespace

JointOptions get_joint_options(const std::vector<mb::Body>& bodies) {
    JointOptions out;
    for (const mb::Body& body : bodies) {
        // The free joint is held by the body, not by a link, so `walk` would not find it.
        if (body.free && body.free->name) out.free_joints.insert(*body.free->name);
        walk(body.link, out);
    }
    return out;
}

// Output follows document order across sections. Skipped elements leave no placeholder, so
// positions in the result need not match positions in the file.
std::vector<act::Actuator> compile_actuators(const std::vector<mjcf::Actuator>& sections, const ActuatorContext& context) {
    std::vector<act::Actuator> out;
    for (const mjcf::Actuator& section : sections) {
        for (const mjcf::ActuatorType& element : section.elements) {
            // Wrapped so that a compile failure thrown below, which may name only an attribute
            // such as dynprm[0], gains the element's place in the file.
            auto actuator = at_element(element.info(), [&] { return compile_element(element, context); });
            if (actuator) out.push_back(std::move(*actuator));
        }
    }
    return out;
}

}  // namespace mjcf2tsd
