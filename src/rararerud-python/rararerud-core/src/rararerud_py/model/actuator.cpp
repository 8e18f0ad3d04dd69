/*
 * Gives Python one view object per actuator of a model, for reading its description and for
 * reading or overriding its control and force-law parameters world by world. A view is built from
 * the model's Python object and an index, and its methods look the actuator up by that index when
 * called. Description reads go through with_record, which holds a shared borrow of the model.
 * Writes build a WriteCall, turn the Python value into rows, check them all and then run a kernel
 * on the worlds. register_actuator declares the base class, then the five kinds, and last the
 * maker that fills a model's list with views.
 */
#include "rararerud_py/model/actuator.hpp"

#include "rararerud_py/binding/ctrl_rows.hpp"
#include "rararerud_py/binding/element_view.hpp"
#include "rararerud_py/binding/override_values.hpp"
#include "rararerud_py/binding/view_call.hpp"
#include "rararerud_py/model/stepping.hpp"

#include <rararerud_actuator/apparent.hpp>
#include <rararerud_per_world_kernels/actuator_params.hpp>
#include <tarquen_scene_descriptor/python/draft.hpp>
#include <vorrik_utils/check.hpp>
#include <vorrik_utils/format.hpp>

#include <fmt/format.h>
#include <pybind11/numpy.h>

#include <array>
#include <cmath>
#include <optional>
#include <variant>

namespace py = pybind11;

namespace rararerud_py::model {
namespace {

namespace tsd = tarquen_scene_descriptor::actuator;
using kernels::ActuatorParam;
using rararerud_actuator::apparent::ApparentActuator;

// The view kinds add no fields. They are separate C++ types so that pybind11 can give each its own
// Python class and refuse a receiver of the wrong kind.
struct PyActuator : ElementView {};
struct PyGeneralActuator : PyActuator {};
struct PyMotorActuator : PyActuator {};
struct PyPositionActuator : PyActuator {};
struct PyVelocityActuator : PyActuator {};
struct PyAdhesionActuator : PyActuator {};

// Finds the record through a bounds-checked lookup. The result is a reference into the model's own
// component, so it must not outlive the model access it was taken under.
const ApparentActuator& record(const SceneModel& m, std::size_t index) {
    return vorrik_utils::check::at(
        m.model().components().get<rararerud_actuator::apparent::ApparentActuatorSet>().actuators, index);
}

// Calls f with the model and the view's record. The plain auto return type drops references, so
// what f returns leaves by value and does not alias the record once the borrow is gone.
template <class F>
auto with_record(const PyActuator& view, const F& f) {
    SceneModel& m = view.scene_model();
    // Held until after f has returned, so the record cannot be used outside the borrow.
    const auto borrow = m.object_borrow().shared();
    return f(m, record(m, view.index));
}

// Indexed by the position of the active alternative in the actuator type variant, so the order
// here must follow the variant: index 2 gives "position". An index past the end throws from at()
// instead of reading beyond the table.
constexpr std::array<const char*, 5> kind_texts{"general", "motor", "position", "velocity", "adhesion"};
// Indexed in the same way by the target variant, so index 1 gives "joint".
constexpr std::array<const char*, 4> target_texts{"floating_base", "joint", "tendon", "link"};

// Precondition: the actuator is a position actuator. The other kinds hold no PositionParam, so
// they end in a panic.
const tsd::PositionParam& position_param(const ApparentActuator& a) {
    const auto* position = std::get_if<tsd::ActuatorType::Position>(&a.actuator.actuator_type.value);
    if (!position) vorrik_utils::panic("PositionActuator wraps a position actuator");
    return position->value;
}

// Builds a new two-element list on each call, so changing it in Python leaves the model as it was.
// A range from -1 to 1 becomes [-1.0, 1.0], and no range becomes None.
py::object range_list(const std::optional<tarquen_scene_descriptor::physics::Range>& range) {
    if (!range) return py::none();
    py::list pair;
    pair.append(range->lower);
    pair.append(range->upper);
    return pair;
}

// Reads the control straight from each world's state by actuator index, without needing the
// actuator's record.
py::array_t<float> get_ctrl(const PyActuator& view, const py::object& data_obj) {
    data::SceneData& data = data::scene_data_arg(data_obj, "data");
    // The index has a meaning only for data made from this view's model, so the match is checked
    // before any world is read.
    check_same_model(view.scene_model(), data);
    const std::size_t actuator = view.index;
    return read_scalar(data, [actuator](const data::InstanceState& world) { return kernels::read_ctrl(world, actuator); });
}

// Converts, checks and then writes. All rows are checked before the first write, so a refused
// control leaves the worlds untouched.
void set_ctrl(const PyActuator& view, const py::object& data_obj, const py::object& ctrl) {
    const binding::WriteCall call(view.scene_model(), data_obj);
    // The empty item shape means a single float per world, which is why the write below takes
    // v[0].
    const binding::PerWorldRows rows = call.rows(ctrl, "ctrl", {});
    // A named local, because the check below takes a span of actuator indices and this one-element
    // span needs an address that stays valid.
    const std::uint64_t actuator = view.index;
    binding::check_ctrl_rows(rows, call.data, std::span(&actuator, 1));
    // Stored as given: the force stages clamp to the control range.
    call.run([actuator](data::InstanceState& world, std::span<const float> v) { kernels::write_ctrl(world, actuator, v[0]); },
             rows.part());
}

// Reads one force-law parameter per world, or gives None when the actuator's damping type does not
// have that parameter. The whole read happens inside with_record, so the record and the model stay
// borrowed while the kernel uses them.
py::object get_param(const PyActuator& view, const py::object& data_obj, ActuatorParam param) {
    data::SceneData& data = data::scene_data_arg(data_obj, "data");
    return with_record(view, [&](SceneModel& m, const ApparentActuator& a) -> py::object {
        check_same_model(m, data);
        const bool ratio = kernels::damps_by_ratio(m.model(), a);
        // A damping value is either a coefficient or a ratio, so exactly one of Kd and Dampratio
        // applies to an actuator. With ratio damping a Kd read gives None and a Dampratio read
        // gives the array; with a coefficient it is the reverse. Other parameters pass through.
        if ((param == ActuatorParam::Kd && ratio) || (param == ActuatorParam::Dampratio && !ratio)) return py::none();
        const rararerud_core::model::Model& model = m.model();
        return read_scalar(data, [&](const data::InstanceState& world) {
            return kernels::read_actuator_param(model, a, param, world);
        });
    });
}

/// Every value is checked before any world changes: a refused value raises
/// `ActuatorOverrideInvalidValueError` naming the world and the value.
void set_param(const PyActuator& view, const py::object& data_obj, const py::object& value, const char* name,
               std::uint8_t fields, bool not_negative) {
    // Made first, since the record lookup and the checks below take the model and the data from
    // it.
    const binding::WriteCall call(view.scene_model(), data_obj);
    const ApparentActuator& a = record(call.model, view.index);
    const binding::PerWorldRows rows = call.rows(value, name, {});
    // The rule depends on the parameter: -0.5 is refused under FiniteNotNegative but accepted
    // under Finite, while zero passes both. The actuator's name is passed along for the error
    // text.
    binding::check_override_rows(rows, call.data, name, fmt::format("actuator '{}'", a.actuator.name.value_or("")),
                                 not_negative ? binding::ValueRule::FiniteNotNegative : binding::ValueRule::Finite);
    const rararerud_core::model::Model& model = call.model.model();
    // fields is a bit mask of the parameters to write, and each selected one receives the same
    // v[0]. This is how one Python value can set two parameters together.
    call.run([&](data::InstanceState& world, std::span<const float> v) { kernels::write_actuator_params(model, a, fields, v[0], world); },
             rows.part());
}

// Picks the Python class from the active alternative of the actuator type variant, so type(view)
// in Python tells the kind.
py::object new_view(const py::object& self, const ApparentActuator& a, std::size_t index) {
    const ElementView base{self, index};
    return std::visit(
        [&](const auto& kind) -> py::object {
            using Kind = std::decay_t<decltype(kind)>;
            // The tests are made at compile time, once per alternative. A new alternative needs
            // its own branch here, because the lambda would otherwise end without returning an
            // object. The inner braces fill the PyActuator base and the outer ones the kind.
            if constexpr (std::is_same_v<Kind, tsd::ActuatorType::General>) return py::cast(PyGeneralActuator{{base}});
            if constexpr (std::is_same_v<Kind, tsd::ActuatorType::Motor>) return py::cast(PyMotorActuator{{base}});
            if constexpr (std::is_same_v<Kind, tsd::ActuatorType::Position>) return py::cast(PyPositionActuator{{base}});
            if constexpr (std::is_same_v<Kind, tsd::ActuatorType::Velocity>) return py::cast(PyVelocityActuator{{base}});
            if constexpr (std::is_same_v<Kind, tsd::ActuatorType::Adhesion>) return py::cast(PyAdhesionActuator{{base}});
        },
        a.actuator.actuator_type.value);
}

// Appends one view per record to the model's Python list. The views are made from the same Python
// object that owns the list, so model and views refer to each other.
void make_actuators(const py::object& self, SceneModel& m) {
    const auto& actuators = m.model().components().get<rararerud_actuator::apparent::ApparentActuatorSet>().actuators;
    // The loop position becomes the view's index, which later finds both the record and the
    // control. The list therefore has to stay in record order.
    for (std::size_t i = 0; i < actuators.size(); ++i) m.actuators.append(new_view(self, actuators[i], i));
}

// A format template shared by the setters: {0} is the argument's name and {1} says which values
// are refused. For kp the second part reads "a value that is not finite or is below zero".
constexpr const char* value_note =
    "\n\nArgs:\n    data: the SceneData.\n    {0}: shape () for one value applied to all batches, or shape "
    "(*data.shape,) for per-batch values, in any memory layout (a strided view too).\n\nRaises:\n    ActuatorOverrideInvalidValueError: a value {1}; checked in "
    "every world before any changes.";

// The receiver is taken as the class's own type, so a view of another kind is a TypeError.
template <class Cls>
void def_getter(Cls& cls, const char* name, ActuatorParam param, const char* doc) {
    using View = typename Cls::type;
    // The doc begins with the signature and a "--" line, the form from which CPython takes a text
    // signature. The formatted string is a temporary, which is enough because pybind11 copies the
    // doc while defining the method.
    cls.def(
        name, [param](const View& v, const py::object& d) { return get_param(v, d, param); }, py::arg("data"),
        fmt::format("{}(self, data)\n--\n\n{} Shape (*data.shape,).", name, doc).c_str());
}

// Binds a setter whose parameter mask and sign rule are fixed here, so that Python callers pass
// just the data and the value.
template <class Cls>
void def_setter(Cls& cls, const char* name, const char* arg, std::uint8_t fields, bool not_negative, const char* doc) {
    using View = typename Cls::type;
    // The lambda keeps arg as a bare pointer for as long as the method exists, so callers must
    // pass a string literal or something else that lives as long.
    cls.def(
        name,
        [arg, fields, not_negative](const View& v, const py::object& d, const py::object& value) {
            set_param(v, d, value, arg, fields, not_negative);
        },
        py::arg("data"), py::arg(arg),
        (fmt::format("{}(self, data, {})\n--\n\n{}", name, arg, doc) +
         fmt::format(fmt::runtime(value_note), arg, not_negative ? "that is not finite or is below zero" : "that is not finite"))
            .c_str());
}

// Naming PyActuator as the base lets Python inherit the shared properties and control methods.
// pybind11 requires that base to be registered first.
template <class View>
py::class_<View, PyActuator> subclass(py::module_& module, const char* name, const char* doc) {
    // The collectable extra is needed because a view and its model refer to each other, a cycle
    // that reference counting alone cannot free.
    py::class_<View, PyActuator> cls(module, name, collectable<View, ElementViewMembers>(), doc);
    def_no_constructor(cls, name);
    return cls;
}

}  // namespace

void register_actuator(py::module_& module) {
    py::options options;
    // Keeps pybind11 from putting its own signature before the handwritten ones. The setting is
    // undone when options goes out of scope.
    options.disable_function_signatures();
    auto base = view_class<PyActuator>(
        module, "Actuator",
        "An actuator of the scene: its description and its control.\n\nforce = gain * activation + bias - stiffness * "
        "position - damping * velocity, where the activation derives from the control (possibly through activation "
        "dynamics) and position and velocity are the current state of the target (for example a joint's angle and "
        "velocity). Typed subclasses add kind-specific override methods.");
    // Wraps a reader of the bare record into a property that borrows the model. read is captured
    // by value because the property outlives this function, while base is used just during
    // registration.
    const auto prop = [&base](const char* name, auto read, const char* doc) {
        base.def_property_readonly(
            name, [read](const PyActuator& v) { return with_record(v, [&](SceneModel&, const ApparentActuator& a) { return read(a); }); },
            doc);
    };
    prop("name", [](const ApparentActuator& a) { return a.actuator.name; },
         "Optional[str]: the actuator's name; None when no name is set.");
    prop("typ", [](const ApparentActuator& a) { return std::string(kind_texts.at(a.actuator.actuator_type.value.index())); },
         "str: \"general\", \"position\" (the control is the target position), \"velocity\" (the control is the target "
         "velocity), \"motor\" (the control is the torque or force) or \"adhesion\".");
    prop("target_type", [](const ApparentActuator& a) { return std::string(target_texts.at(a.actuator.target.value.index())); },
         "str: \"floating_base\", \"joint\", \"tendon\" or \"link\".");
    // Each target alternative keeps its name in value, so one generic visitor serves them all.
    prop("target_name",
         [](const ApparentActuator& a) { return std::visit([](const auto& t) { return t.value; }, a.actuator.target.value); },
         "str: the target's name, for example a joint or tendon name.");
    prop("ctrl_range", [](const ApparentActuator& a) { return range_list(a.actuator.ctrlrange); },
         "Optional[Tuple[float, float]]: [low, high] of the control range; None without one.");
    prop("force_range", [](const ApparentActuator& a) { return range_list(a.actuator.forcerange); },
         "Optional[Tuple[float, float]]: [low, high] of the force range; None without one.");
    base.def_property_readonly(
        "damping_type",
        [](const PyActuator& v) {
            // Asks the kernel, which takes the model as well as the record, so the property works
            // on the base class and not just for position actuators.
            return with_record(v, [](SceneModel& m, const ApparentActuator& a) {
                return tarquen_scene_descriptor::pybindings::HasPyDraft<tsd::DampingType>::into_storage(
                    kernels::damping_type(m.model(), a));
            });
        },
        "DampingType: how the actuator's damping value is read: `Kv` an absolute damping coefficient, `Dampratio` a "
        "damping ratio relative to critical damping.");
    base.def("get_ctrl", &get_ctrl, py::arg("data"), "get_ctrl(self, data)\n--\n\nThe control per world, shape (*data.shape,).");
    base.def("set_ctrl", &set_ctrl, py::arg("data"), py::arg("ctrl"),
             "set_ctrl(self, data, ctrl)\n--\n\nSets the control: shape () for every selected world, or (*data.shape,) "
             "per world. A finite value is stored as given, the step clamping it to the control range; NaN, or an "
             "infinity on an actuator without a ctrlrange, is a ValueError naming the actuator and the world, and "
             "nothing is written.");

    auto position = subclass<PyPositionActuator>(
        module, "PositionActuator",
        "A position servo: kp is written to gain and stiffness, kv becomes kd (written to damping, 0 by default).");
    // Comes from the model's record, so it keeps giving the configured gain after set_kp_override
    // has changed some worlds.
    position.def_property_readonly(
        "kp", [](const PyActuator& v) { return with_record(v, [](SceneModel&, const ApparentActuator& a) { return position_param(a).kp; }); },
        "float: the proportional gain configured in the model; unlike get_kp_override it needs no scene data.");
    position.def_property_readonly(
        "kd",
        [](const PyActuator& v) {
            return with_record(v, [](SceneModel&, const ApparentActuator& a) -> std::optional<float> {
                const tsd::PositionParam& p = position_param(a);
                // Returning the number here would let a ratio pass for a coefficient: a damping
                // ratio of 1.0 gives None, not a kd of 1.0.
                if (p.damping_type != tsd::DampingType::Kv) return std::nullopt;
                return p.damping_value;
            });
        },
        "Optional[float]: the derivative gain configured in the model; None when the damping is a ratio to critical "
        "damping. Unlike get_kd_override it needs no scene data.");
    // Reading the gain is enough, since set_kp_override writes the same number to gain and
    // stiffness.
    def_getter(position, "get_kp_override", ActuatorParam::Gain, "kp (the gain) per world.");
    def_getter(position, "get_kd_override", ActuatorParam::Kd, "kd per world; None when the damping is a ratio.");
    def_getter(position, "get_dampratio_override", ActuatorParam::Dampratio,
               "The damping ratio per world; None when the damping is a coefficient.");
    // Both must change together to keep the servo centred on its target, as the force is then kp *
    // (target - position). With kp 100, target 0.5 and position 0.2, and no bias, damping or
    // activation dynamics, that is 50 - 20 = 30.
    def_setter(position, "set_kp_override", "kp", kernels::kGain | kernels::kStiffness, true,
               "Overrides kp per world: gain and stiffness.");
    // The value is stored under the existing damping type and cannot switch it, so the same 0.7 is
    // a coefficient on one actuator and a ratio on another.
    def_setter(position, "set_damping_override", "damping", kernels::kDamping, true,
               "Overrides the damping per world, read as a coefficient or as a ratio by the actuator's damping type.");

    auto velocity = subclass<PyVelocityActuator>(module, "VelocityActuator",
                                                 "A velocity servo: kv is written to gain and damping.");
    def_getter(velocity, "get_kv_override", ActuatorParam::Gain, "kv (the gain) per world.");
    // Equal gain and damping make the force kv * (target - velocity): kv 10, target 2 and velocity
    // 1.5 give 20 - 15 = 5 without bias or activation dynamics.
    def_setter(velocity, "set_kv_override", "kv", kernels::kGain | kernels::kDamping, true,
               "Overrides kv per world: gain and damping.");

    auto general = subclass<PyGeneralActuator>(
        module, "GeneralActuator",
        "A general actuator of an MJCF model: with a fixed gain type and an affine bias type, gainprm[0] maps to the "
        "gain, biasprm[0] to the bias, -biasprm[1] to the stiffness and -biasprm[2] to the damping, negated because the "
        "force law subtracts stiffness * position and damping * velocity.");
    def_getter(general, "get_gain_override", ActuatorParam::Gain, "The gain per world.");
    // Gain and bias may be negative, so just finiteness is demanded. Stiffness and damping below
    // must also not be below zero, since the force law already subtracts them.
    def_setter(general, "set_gain_override", "gain", kernels::kGain, false, "Overrides the gain per world.");
    def_getter(general, "get_bias_override", ActuatorParam::Bias, "The bias per world.");
    def_setter(general, "set_bias_override", "bias", kernels::kBias, false, "Overrides the bias per world.");
    def_getter(general, "get_stiffness_override", ActuatorParam::Stiffness, "The stiffness per world.");
    def_setter(general, "set_stiffness_override", "stiffness", kernels::kStiffness, true,
               "Overrides the stiffness per world.");
    def_getter(general, "get_damping_override", ActuatorParam::Damping, "The damping per world.");
    def_setter(general, "set_damping_override", "damping", kernels::kDamping, true, "Overrides the damping per world.");

    // Gets no methods of its own, so the returned class object is dropped; the class stays
    // registered in the module.
    subclass<PyMotorActuator>(module, "MotorActuator",
                              "A motor: the control acts directly as torque or force, with a fixed gain of 1.0.");
    subclass<PyAdhesionActuator>(module, "AdhesionActuator",
                                 "Makes adhesion force on contact surfaces, scaled by the control.");
    // Comes after the subclasses because new_view casts to them, and pybind11 cannot cast to a
    // class that is not registered.
    add_view_maker(&make_actuators);
    add_view_list(module, "actuators", &SceneModel::actuators, "list[Actuator]: the actuator views, in actuator order.");
}

}  // namespace rararerud_py::model
