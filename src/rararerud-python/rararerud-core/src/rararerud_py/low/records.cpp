/*
 * Registers the small low-level records and two enums with Python, and flattens the constraint
 * force variant into a kind and seven floats. Each record class is made by `record_class` and then
 * given its fields by `def_fields`, under the names and in the order that the header's
 * `VORRIK_FIELDS` lines declare. The force kinds depend on a shared order: the variant's
 * alternative index becomes the enum value.
 */
#include "rararerud_py/low/records.hpp"

#include "rararerud_py/low/contact_text.hpp"

#include <pybind11/stl.h>

#include <type_traits>
#include <variant>

namespace py = pybind11;

namespace rararerud_py::low {

namespace {

using tarquen_scene_descriptor::force::ConstraintForceModel;

// The position of each name carries meaning: `PyForceDesc::of` stores the variant's alternative
// index as the force type, so this table has to follow the order of the alternatives in
// `ConstraintForceModel`.
constexpr model::EnumMember kForceTypes[] = {
    {"Hard", nullptr}, {"ForceSpring", nullptr}, {"AccelerationSpring", nullptr}, {"ImpedanceSpring", nullptr}};
constexpr model::EnumMember kSpringParamsTypes[] = {{"StiffnessDamping", nullptr}, {"FrequencyDampingRatio", nullptr}};

}  // namespace

// Copies the numbers out of the variant, so the record does not depend on the model afterwards.
PyForceDesc PyForceDesc::of(const ConstraintForceModel& model) {
    PyForceDesc desc{PyForceType{static_cast<std::uint8_t>(model.value.index())}, {}};
    std::visit(
        [&](const auto& kind) {
            using K = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<K, ConstraintForceModel::Hard>) {
                // Hard with bounciness 0.5 and erp 0.2 gives [0.5, 0.2, 0, 0, 0, 0, 0].
                desc.coeff = {kind.bounciness, kind.erp, 0, 0, 0, 0, 0};
            } else if constexpr (std::is_same_v<K, ConstraintForceModel::Impedance>) {
                const auto& i = kind.value.impedance;
                // The one kind that fills all seven slots: the spring's two numbers first, then
                // the five of the impedance curve, in the order the `coeff` docstring promises.
                desc.coeff = {kind.value.spring.k, kind.value.spring.d, i.d0, i.dmax, i.width, i.middle, i.power};
            } else {
                // The remaining spring kinds share this layout, and `force_type` alone tells them
                // apart. An alternative added to the variant with the same `k` and `d` members
                // would compile into this branch too.
                desc.coeff = {kind.value.k, kind.value.d, 0, 0, 0, 0, 0};
            }
        },
        model.value);
    return desc;
}

std::string low_contact_repr(const PyLowContact& c) {
    return low_contact_text(c.collider_index_a, c.collider_index_b, c.normal, c.depth);
}

void register_low_contact(py::module_& low) {
    auto cls = record_class<PyLowContact>(low, "LowContact", "One contact of one world: its collider pair, normal and depth.");
    def_fields(cls, {
        {"collider_index_a", "int: the first collider of the pair."},
        {"collider_index_b", "int: the second collider of the pair."},
        {"normal", "List[float]: the contact normal [x, y, z] as the contact record stores it."},
        {"depth", "float: the penetration depth at the contact point."},
    });
    cls.def("__repr__", &low_contact_repr);
}

void register_force_kinds(py::module_& low) {
    model::register_plain_enum<SpringParamsTypeTag>(low, "SpringParamsType", "How a spring's two parameters are given.",
                                                    kSpringParamsTypes, false);
    model::register_plain_enum<ForceTypeTag>(low, "ForceType", "The force model of a constraint.", kForceTypes, false);
}

void register_force_desc(py::module_& low) {
    auto cls = record_class<PyForceDesc>(low, "ForceDesc", "A constraint force model in flat form.");
    def_fields(cls, {
        {"force_type", "ForceType: which force model."},
        {"coeff",
         "List[float]: seven coefficients: [a, b, 0, 0, 0, 0, 0] for Hard (bounciness, erp), "
         "ForceSpring and AccelerationSpring (stiffness, damping); [k, d, d0, dmax, width, "
         "middle, power] for ImpedanceSpring."},
    });
}

void register_entity(py::module_& low) {
    // `ty` says which numbering `index` belongs to: the same number can name a link and a mocap
    // body, so the two fields have to be read together.
    auto cls = record_class<PyEntity>(low, "Entity", "A body of the low-level scene: a link or a mocap body.");
    def_fields(cls, {
        {"ty", "str: \"link\" or \"mocap\"."},
        {"index", "int: the index of the low-level link or of the mocap body."},
    });
}

void register_constraint_debug_data(py::module_& low) {
    auto cls = record_class<ConstraintDebugData>(low, "ConstraintDebugData", "Constraint statistics of one world.");
    def_fields(cls, {
        {"num_equations", "int: equality constraint rows of the latest constraint solve."},
        {"num_unilaterals", "int: unilateral constraint rows of the latest constraint solve."},
        {"num_active_contacts", "int: number of active contacts."},
    });
}

}  // namespace rararerud_py::low
