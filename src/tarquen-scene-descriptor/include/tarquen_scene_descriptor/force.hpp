#pragma once

// Constraint force models of the scene descriptor. The low-level scene copies
// them unchanged into its limit records and materials; the constraint rows
// read their payloads. Default values are those of a new record built in
// memory; files give every field.

#include "tarquen_scene_descriptor/record_form.hpp"
#include "vorrik_utils/error.hpp"
#include "vorrik_utils/fields.hpp"

#include <array>
#include <string_view>
#include <variant>

namespace tarquen_scene_descriptor::force {

/// F = -k * x - d * v.
struct StiffnessDamping {
    float k = 2500.0f;
    float d = 100.0f;

    friend bool operator==(const StiffnessDamping&, const StiffnessDamping&) = default;
};
VORRIK_FIELDS(StiffnessDamping, k, d)
constexpr RecordForm tsd_record_form(const StiffnessDamping*) { return {.name = "StiffnessDamping"}; }

/// An impedance curve that `Impedance::from` refused: the text names the
/// first bound it breaks.
class ImpedanceBoundError : public vorrik_utils::Error {
public:
    explicit ImpedanceBoundError(std::string_view bound);
};

/// The impedance curve of a soft constraint; dmax < d0 is allowed.
struct Impedance {
    float d0 = 0.9f;
    float dmax = 0.95f;
    float width = 0.001f;
    float middle = 0.5f;
    float power = 2.0f;

    /// The curve [d0, dmax, width, middle, power] of an imported file;
    /// throws `ImpedanceBoundError` unless power >= 1, width > 0,
    /// 0 < middle < 1, d0 >= 0 and dmax <= 1 (checked in that order).
    static Impedance from(const std::array<float, 5>& values);

    friend bool operator==(const Impedance&, const Impedance&) = default;
};
VORRIK_FIELDS(Impedance, d0, dmax, width, middle, power)
constexpr RecordForm tsd_record_form(const Impedance*) { return {.name = "Impedance"}; }

struct ImpedanceSpring {
    StiffnessDamping spring;
    Impedance impedance;

    friend bool operator==(const ImpedanceSpring&, const ImpedanceSpring&) = default;
};
VORRIK_FIELDS(ImpedanceSpring, spring, impedance)
constexpr RecordForm tsd_record_form(const ImpedanceSpring*) { return {.name = "ImpedanceSpring"}; }

/// Soft-constraint data of a joint's friction loss. Zero by default, which
/// the low-level joints rely on (a hard friction loss); records holding one
/// give their own default.
struct ImpedanceDamping {
    float damping = 0.0f;
    float impedance = 0.0f;

    friend bool operator==(const ImpedanceDamping&, const ImpedanceDamping&) = default;
};
VORRIK_FIELDS(ImpedanceDamping, damping, impedance)
constexpr RecordForm tsd_record_form(const ImpedanceDamping*) { return {.name = "ImpedanceDamping"}; }

/// How a constraint's force is modelled; the cases in tag order
/// Hard 0, ForceSpring 1, AccelerationSpring 2, Impedance 3. A default value
/// is Hard with zero coefficients; holders give their own defaults.
struct ConstraintForceModel {
    struct Hard {
        float bounciness;
        float erp;
        friend bool operator==(const Hard&, const Hard&) = default;
    };
    struct ForceSpring {
        StiffnessDamping value;
        friend bool operator==(const ForceSpring&, const ForceSpring&) = default;
    };
    struct AccelerationSpring {
        StiffnessDamping value;
        friend bool operator==(const AccelerationSpring&, const AccelerationSpring&) = default;
    };
    struct Impedance {
        ImpedanceSpring value;
        friend bool operator==(const Impedance&, const Impedance&) = default;
    };

    std::variant<Hard, ForceSpring, AccelerationSpring, Impedance> value;

    /// The model of a contact between two materials of equal priority, this
    /// one and `other`, weighted by `t` (see `force_mix_weight`). Different
    /// cases: the one of lower tag, whole. Equal cases: every number becomes
    /// a + (b - a) * t; t is neither checked nor clamped.
    ConstraintForceModel combine(const ConstraintForceModel& other, float t) const;

    friend bool operator==(const ConstraintForceModel&, const ConstraintForceModel&) = default;
};

/// The weight `combine` gives the second of two materials: its force mix
/// over the sum of both; 0.5 (equal weights) when that quotient is NaN or
/// infinite (a zero sum, a NaN mix, infinite mixes).
float force_mix_weight(float first_mix, float second_mix);
constexpr EnumForm<4> tsd_enum_form(const ConstraintForceModel*) {
    return {"ConstraintForceModel", {"Hard", "ForceSpring", "AccelerationSpring", "Impedance"}};
}
VORRIK_FIELDS(ConstraintForceModel::Hard, bounciness, erp)
constexpr RecordForm tsd_record_form(const ConstraintForceModel::Hard*) {
    return {.name = "ConstraintForceModel::Hard", .variant = true};
}

/// Natural frequency and damping ratio of a spring.
/// Stands for k = w^2 and d = 2 * w * z, always in acceleration mode.
struct FrequencyDampingRatio {
    float w = 50.0f;
    float z = 1.0f;

    friend bool operator==(const FrequencyDampingRatio&, const FrequencyDampingRatio&) = default;
};
VORRIK_FIELDS(FrequencyDampingRatio, w, z)
constexpr RecordForm tsd_record_form(const FrequencyDampingRatio*) { return {.name = "FrequencyDampingRatio"}; }

/// The coefficients of a spring-damper, given directly or by frequency and
/// damping ratio.
struct SpringDampCoeff {
    struct StiffnessDamping {
        force::StiffnessDamping value;
        friend bool operator==(const StiffnessDamping&, const StiffnessDamping&) = default;
    };
    struct FrequencyDampingRatio {
        force::FrequencyDampingRatio value;
        friend bool operator==(const FrequencyDampingRatio&, const FrequencyDampingRatio&) = default;
    };

    std::variant<StiffnessDamping, FrequencyDampingRatio> value;

    friend bool operator==(const SpringDampCoeff&, const SpringDampCoeff&) = default;
};
constexpr EnumForm<2> tsd_enum_form(const SpringDampCoeff*) {
    return {"SpringDampCoeff", {"StiffnessDamping", "FrequencyDampingRatio"}};
}

/// A joint spring-damper acting towards `target_pos`.
struct SpringDamper {
    SpringDampCoeff coeff{SpringDampCoeff::FrequencyDampingRatio{}};
    float target_pos = 0.0f;

    friend bool operator==(const SpringDamper&, const SpringDamper&) = default;
};
VORRIK_FIELDS(SpringDamper, coeff, target_pos)
constexpr RecordForm tsd_record_form(const SpringDamper*) { return {.name = "SpringDamper"}; }

}  // namespace tarquen_scene_descriptor::force
