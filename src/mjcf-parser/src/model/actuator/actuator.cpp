/*
 * Fills in, checks and converts actuator elements. ActuatorType dispatches on the kind it holds:
 * apply_default() fills unset attributes from the default classes, and validate() throws on the
 * first broken rule. The as_general() methods rewrite a shortcut as a General by copying the
 * shared attributes and then setting the parameters of its own kind. They read the element as it
 * stands, so defaults have to be applied beforehand to show up in the result.
 */
#include "mjcf/model/actuator/actuator.hpp"

#include "mjcf/error.hpp"
#include "mjcf/model/default_.hpp"

#include <vorrik_utils/format.hpp>

#include <fmt/format.h>

namespace mjcf {
namespace {

// The given values, then the defaults from the given count on.
template <std::size_t N>
std::vector<float> padded(const std::optional<FloatList>& given, const std::array<float, N>& defaults) {
    if (!given) return {defaults.begin(), defaults.end()};
    std::vector<float> values(given->begin(), given->end());
    // Given {2} and the six gear defaults, the result is {2, 0, 0, 0, 0, 0}. A list longer than N
    // is returned uncut.
    for (std::size_t i = values.size(); i < N; ++i) values.push_back(defaults[i]);
    return values;
}

std::string shown_name(const std::optional<std::string>& name) {
    return vorrik_utils::format::optional(name, vorrik_utils::format::quoted);
}

template <class A>
void check_gear(const A& element) {
    // Shorter lists pass because gear_or_default() pads them to six values.
    if (element.gear && element.gear->size() > 6)
        throw ParseError::invalid_model(
            fmt::format("Actuator {}'s gear has too much data {}", shown_name(element.name), element.info));
}

// The shortcut kinds are forms of the general actuator: what they share
// with it and their own kind's default leaves unset comes from the class's
// `<general>` default.
template <class A>
void apply_general_default(A& element, const DefaultMap& defaults) {
    const DefaultClass* found = defaults.get_or_default(element.class_);
    // Without a class or a `<general>` in it, the element stays as it is.
    if (found == nullptr || !found->general) return;
    const General& general = *found->general;
    // Only unset attributes are filled, so a value from the element or its own kind's default
    // takes precedence.
    auto fill = [](auto& own, const auto& shared) {
        if (!own) own = shared;
    };
    fill(element.group, general.group);
    fill(element.ctrllimited, general.ctrllimited);
    fill(element.forcelimited, general.forcelimited);
    fill(element.ctrlrange, general.ctrlrange);
    fill(element.forcerange, general.forcerange);
    fill(element.gear, general.gear);
}

// A general actuator with the shortcut's shared attributes.
template <class A>
General general_from(const A& element, DynType dyn, GainType gain, BiasType bias) {
    // Attributes not copied here keep General's initial values until the calling as_general() sets
    // them.
    General out;
    out.name = element.name;
    out.class_ = element.class_;
    out.group = element.group;
    out.ctrllimited = element.ctrllimited;
    out.forcelimited = element.forcelimited;
    out.ctrlrange = element.ctrlrange;
    out.forcerange = element.forcerange;
    out.gear = element.gear;
    out.joint = element.joint;
    out.tendon = element.tendon;
    out.dyntype = dyn;
    out.gaintype = gain;
    out.biastype = bias;
    out.info = element.info;
    return out;
}

}  // namespace

General Muscle::as_general() const {
    General out = general_from(*this, DynType::Muscle, GainType::Muscle, BiasType::Muscle);
    const FloatPair tau = timeconst.value_or(FloatPair{0.01F, 0.04F});
    out.dynprm = FloatList{tau[0], tau[1], tausmooth.value_or(0.0F)};
    const FloatPair lengths = range.value_or(FloatPair{0.75F, 1.05F});
    // The slots are positional: the two range values, then force, scale, lmin, lmax, vmax, fpmax
    // and fvmax. Reordering them would change their meaning without any error.
    out.gainprm = FloatList{lengths[0],        lengths[1],        force.value_or(-1.0F),
                            scale.value_or(200.0F), lmin.value_or(0.5F),  lmax.value_or(1.6F),
                            vmax.value_or(1.5F),  fpmax.value_or(1.3F), fvmax.value_or(1.2F)};
    // The muscle gain and bias take the same parameters.
    out.biasprm = out.gainprm;
    // The 0 to 1 control range is supplied only when both attributes are unset; giving either one
    // leaves both as given.
    if (!out.ctrllimited && !out.ctrlrange) {
        out.ctrllimited = LimitedType::True;
        out.ctrlrange = FloatPair{0.0F, 1.0F};
    }
    return out;
}

General Cylinder::as_general() const {
    General out = general_from(*this, DynType::Filter, GainType::Fixed, BiasType::Affine);
    out.dynprm = FloatList{timeconst.value_or(1.0F)};
    const float pi = 3.14159265F;
    // A diameter takes precedence over area and is turned into the area of a circle: 2 gives 0.25
    // * pi * 4, about 3.14.
    out.gainprm = FloatList{diameter ? 0.25F * pi * *diameter * *diameter : area.value_or(1.0F)};
    out.biasprm = bias.value_or(FloatList{0.0F, 0.0F, 0.0F});
    return out;
}

General Damper::as_general() const {
    General out = general_from(*this, DynType::None, GainType::Affine, BiasType::None);
    // The third slot of an affine gain multiplies velocity, so a kv of 5 gives {0, 0, -5}: a force
    // of -5 * velocity * control, opposing the motion for a positive control.
    out.gainprm = FloatList{0.0F, 0.0F, -kv.value_or(0.0F)};
    out.ctrllimited = LimitedType::True;
    return out;
}

General IntVelocity::as_general() const {
    General out = general_from(*this, DynType::Integrator, GainType::Fixed, BiasType::Affine);
    const float p = kp.value_or(1.0F);
    out.gainprm = FloatList{p};
    // With the gain p this makes the force p * (activation - length) - kv * velocity. A kp of 10
    // and a kv of 1 give the gain {10} and the bias {0, -10, -1}.
    out.biasprm = FloatList{0.0F, -p, -kv.value_or(0.0F)};
    // The activation integrates the control, so it would grow without bound if it were not
    // limited.
    out.actlimited = LimitedType::True;
    out.actrange = actrange;
    return out;
}

std::vector<float> General::gear_or_default() const {
    return padded<6>(gear, {1.0F, 0.0F, 0.0F, 0.0F, 0.0F, 0.0F});
}

std::vector<float> General::dynprm_or_default() const {
    std::array<float, 11> defaults{};
    // The first value defaults to 1 and the other ten to 0.
    defaults[0] = 1.0F;
    return padded<11>(dynprm, defaults);
}

void Position::validate() const {
    check_gear(*this);
    // Each pair names two sources for one quantity, so a position actuator may set at most one of
    // the two. This runs on whatever is set, including values filled in from defaults.
    if (ctrlrange && inheritrange)
        throw ParseError::invalid_model(
            fmt::format("Actuator {} has both ctrlrange and inheritrange {}", shown_name(name), info));
    if (kv && dampratio)
        throw ParseError::invalid_model(fmt::format(
            "Actuator {} has both kv and dampratio, which are mutually exclusive {}", shown_name(name), info));
}

void ActuatorType::apply_default(const DefaultMap& defaults) {
    std::visit(
        [&](auto& element) {
            using E = std::remove_cvref_t<decltype(element)>;
            // A class holds no defaults of its own for a shortcut.
            if constexpr (!ActuatorShortcut<E>) apply_class_default(element, defaults, std::nullopt);
            // Runs after the class default of the element's own kind, so `<general>` fills only
            // what is still unset. A General is left out because the step above has already
            // handled it.
            if constexpr (!std::is_same_v<E, General>) apply_general_default(element, defaults);
        },
        static_cast<ActuatorKinds&>(*this));
}

void ActuatorType::validate() const {
    std::visit(
        [](const auto& element) {
            using E = std::remove_cvref_t<decltype(element)>;
            if constexpr (std::is_same_v<E, Position>) {
                // Position::validate() makes the gear check itself, so this branch does not repeat
                // it.
                element.validate();
            } else {
                check_gear(element);
                if constexpr (std::is_same_v<E, Damper>) {
                    // A negative control or kv would make the damper push energy in.
                    if (!element.ctrlrange)
                        throw ParseError::invalid_model(fmt::format("Damper actuator {} needs a ctrlrange {}",
                                                                    shown_name(element.name), element.info));
                    // Written as a negated ">=" so that NaN is refused too; an unset kv passes.
                    const bool negative_kv = element.kv && !(*element.kv >= 0.0F);
                    // The dereference relies on the ctrlrange check above having thrown when it
                    // was unset.
                    const bool negative_ctrl = !((*element.ctrlrange)[0] >= 0.0F);
                    if (negative_kv || negative_ctrl)
                        throw ParseError::invalid_model(fmt::format("Damper actuator {} must have a non-negative {} {}",
                                                                    shown_name(element.name),
                                                                    negative_kv ? "kv" : "ctrlrange", element.info));
                }
                if constexpr (std::is_same_v<E, Adhesion>) {
                    if (!element.body)
                        throw ParseError::invalid_model(fmt::format("Adhesion Actuator {} should have target body name {}",
                                                                    shown_name(element.name), element.info));
                }
            }
        },
        static_cast<const ActuatorKinds&>(*this));
}

const std::optional<std::string>& ActuatorType::name() const {
    // The explicit return type matters: a plain lambda would return a copy, and the reference
    // handed out would dangle.
    return std::visit([](const auto& element) -> const std::optional<std::string>& { return element.name; },
                      static_cast<const ActuatorKinds&>(*this));
}

const std::string& ActuatorType::info() const {
    return std::visit([](const auto& element) -> const std::string& { return element.info; },
                      static_cast<const ActuatorKinds&>(*this));
}

}  // namespace mjcf
