#pragma once

// Constraint force models of the scene descriptor. The low-level scene copies
// them unchanged into its limit records and materials; the constraint rows
// read their payloads.

#include "tarquen_scene_descriptor/record_form.hpp"
#include "vorrik_utils/fields.hpp"

#include <variant>

namespace tarquen_scene_descriptor::force {

struct StiffnessDamping {
    float k = 0.0f;
    float d = 0.0f;

    friend bool operator==(const StiffnessDamping&, const StiffnessDamping&) = default;
};
VORRIK_FIELDS(StiffnessDamping, k, d)
constexpr RecordForm tsd_record_form(const StiffnessDamping*) { return {.name = "StiffnessDamping"}; }

/// The impedance curve of a soft constraint.
struct Impedance {
    float d0 = 0.0f;
    float dmax = 0.0f;
    float width = 0.0f;
    float middle = 0.0f;
    float power = 0.0f;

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

/// Soft-constraint data of a joint's friction loss.
struct ImpedanceDamping {
    float damping = 0.0f;
    float impedance = 0.0f;

    friend bool operator==(const ImpedanceDamping&, const ImpedanceDamping&) = default;
};
VORRIK_FIELDS(ImpedanceDamping, damping, impedance)
constexpr RecordForm tsd_record_form(const ImpedanceDamping*) { return {.name = "ImpedanceDamping"}; }

/// How a constraint's force is modelled; the cases in tag order
/// Hard 0, ForceSpring 1, AccelerationSpring 2, Impedance 3. A default value
/// is Hard with zero coefficients.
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

    friend bool operator==(const ConstraintForceModel&, const ConstraintForceModel&) = default;
};
constexpr EnumForm<4> tsd_enum_form(const ConstraintForceModel*) {
    return {"ConstraintForceModel", {"Hard", "ForceSpring", "AccelerationSpring", "Impedance"}};
}
VORRIK_FIELDS(ConstraintForceModel::Hard, bounciness, erp)
constexpr RecordForm tsd_record_form(const ConstraintForceModel::Hard*) {
    return {.name = "ConstraintForceModel::Hard", .variant = true};
}

/// Natural frequency and damping ratio of a spring.
struct FrequencyDampingRatio {
    float w = 0.0f;
    float z = 0.0f;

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
    SpringDampCoeff coeff;
    float target_pos = 0.0f;

    friend bool operator==(const SpringDamper&, const SpringDamper&) = default;
};
VORRIK_FIELDS(SpringDamper, coeff, target_pos)
constexpr RecordForm tsd_record_form(const SpringDamper*) { return {.name = "SpringDamper"}; }

}  // namespace tarquen_scene_descriptor::force
