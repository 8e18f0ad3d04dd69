/*
 * Gives the Python World class its constructor and methods, and converts between Python drafts and
 * native World values. Arguments are checked and converted first, so that errors can name the
 * argument at fault. Attaching works on native copies and writes the result back in one step,
 * while adding a ground plane edits the draft's own list. Changes to a draft are made inside
 * with_exclusive.
 */
#include "tarquen_scene_descriptor/python/world_draft.hpp"

#include "tarquen_scene_descriptor/python/classes.hpp"
#include "tarquen_scene_descriptor/tools/error.hpp"
#include "tarquen_scene_descriptor/tools/instance.hpp"

#include <cstring>
#include <new>

namespace tarquen_scene_descriptor::pybindings {

namespace {

// The part before the "--" line is what Python reports as the method's text signature. Nothing
// checks it against the py::arg names and defaults in add_world_methods, so the two must be
// changed together.
constexpr const char* kAttachDoc = R"(attach(self, other, self_link_name=None, other_link_name=None, other_translation=None, other_rotation=None, other_prefix=None, other_suffix=None)
--

Attach another world into this world.

The base directory for resolving relative asset paths is derived from each
world's `source_path` (set by `from_file`).

Args:
    other (World): The world to attach (cloned internally).
    self_link_name (str, optional): Link in this world to attach to.
        If None, merge at root level.
    other_link_name (str, optional): Extract only this subtree from `other`.
    other_translation (list[float], optional): Translation [x, y, z] to apply to `other`.
    other_rotation (list[float], optional): Rotation quaternion [x, y, z, w] to apply to
        `other`.
    other_prefix (str, optional): Prefix to add to names in `other`.
    other_suffix (str, optional): Suffix to add to names in `other`.

Returns:
    World: This world (for chaining).)";

constexpr const char* kGroundDoc = R"(add_ground_plane(self, height)
--

Add a ground plane to the scene.

Creates an InfinitePlane geometry at the specified height for collision.

Args:
    height (Real): The Z-coordinate of the ground plane.)";

using Draft = PyDraft<World>;

// None becomes nullopt, while an empty string stays a value of its own. The explicit str check is
// needed because the cast to std::string would also accept bytes.
std::optional<std::string> optional_text(py::handle value, const char* name) {
    if (value.is_none()) return std::nullopt;
    if (!PyUnicode_Check(value.ptr())) {
        throw argument_type_error(name, "'" + type_name(value) + "' object cannot be converted to 'PyString'");
    }
    return value.cast<std::string>();
}

/// N numbers; a wrong length is the ValueError of the length, anything else
/// the argument's TypeError.
template <std::size_t N>
std::optional<std::array<float, N>> optional_floats(py::handle value, const char* name) {
    if (value.is_none()) return std::nullopt;
    const py::list items = items_of_argument(value, name);
    // The length is checked before any element is converted: for N = 3, a two-item list reports
    // "expected a sequence of length 3 (got 2)" even if its items are not numbers.
    if (items.size() != N) {
        throw py::value_error("expected a sequence of length " + std::to_string(N) + " (got " +
                              std::to_string(items.size()) + ")");
    }
    std::array<float, N> out{};
    for (std::size_t i = 0; i < N; ++i) {
        try {
            out[i] = to_f32(items[i]);
        } catch (py::error_already_set& error) {
            throw argument_type_error(name, exception_text(error));
        }
    }
    return out;
}

/// An empty prefix or suffix renames nothing.
std::optional<std::string> affix(py::handle value, const char* name) {
    auto text = optional_text(value, name);
    if (text && text->empty()) return std::nullopt;
    return text;
}

// Replaces the draft's whole content, but the Python object around it stays the same. from_native
// finishes before the assignment, so if it throws, the old content remains.
void put(Draft& draft, const World& world) {
    with_exclusive(draft, [&] { draft = Draft::from_native(world); });
}

}  // namespace

py::object world_to_python(const World& world) { return py::cast(Draft::from_native(world)); }

// The class is tested before the cast so that a wrong type is reported under the caller's argument
// name. The result is a native value separate from the Python object.
World world_from_python(py::handle object, const char* argument) {
    if (!py::isinstance(object, class_of<World>())) {
        throw argument_type_error(argument, "'" + type_name(object) + "' object cannot be converted to 'World'");
    }
    return at_boundary([&] { return object.cast<const Draft&>().to_native(); });
}

/// The class's text signature "()" with an empty docstring: the interpreter
/// reads a class's text signature from its type's own docstring slot, which
/// the binding layer fills only at creation.
void set_class_text_signature(py::handle cls) {
    static constexpr char kDoc[] = "World()\n--\n\n";
    auto* type = reinterpret_cast<PyTypeObject*>(cls.ptr());
    // sizeof counts the terminating zero, so the 12 characters take 13 bytes. The memory comes
    // from Python's object allocator because the type owns its docstring and releases it through
    // that allocator. Allocating before the old text is freed leaves the type intact if memory
    // runs out.
    auto* doc = static_cast<char*>(PyObject_Malloc(sizeof kDoc));
    if (!doc) throw std::bad_alloc();
    std::memcpy(doc, kDoc, sizeof kDoc);
    PyObject_Free(const_cast<char*>(type->tp_doc));
    type->tp_doc = doc;
    // The slot was written directly, so the interpreter has to be told to drop what it has cached
    // for this type.
    PyType_Modified(type);
}

void add_world_methods(py::object world_class) {
    auto cls = py::reinterpret_borrow<py::class_<Draft>>(world_class);
    // Each method's docstring begins with its own text signature.
    py::options options;
    // Otherwise pybind11 would put its own signature line first, and Python would no longer find
    // the text signature at the start of the docstring. The setting is restored when options goes
    // out of scope.
    options.disable_function_signatures();
    set_class_text_signature(cls);
    // def() chains onto an existing function of the same name as an overload. Removing the present
    // __init__ first makes the one below the only constructor; the class must already have one, or
    // delattr raises.
    py::delattr(cls, "__init__");
    cls.def(py::init([] { return Draft::from_native(World{}); }), "__init__(self)\n--\n\nCreate a new instance with default values.");
    cls.def(
        "attach",
        [](py::object self, py::handle other, py::handle self_link_name, py::handle other_link_name,
           py::handle other_translation, py::handle other_rotation, py::handle other_prefix, py::handle other_suffix) {
            // Arguments are converted in this order, with other last, so when several are wrong
            // the first one here is reported. The draft is not modified before put() at the end.
            const auto self_link = optional_text(self_link_name, "self_link_name");
            const auto other_link = optional_text(other_link_name, "other_link_name");
            const auto translation = optional_floats<3>(other_translation, "other_translation");
            const auto rotation = optional_floats<4>(other_rotation, "other_rotation");
            const auto prefix = affix(other_prefix, "other_prefix");
            const auto suffix = affix(other_suffix, "other_suffix");
            World other_world = world_from_python(other, "other");
            Draft& draft = self.cast<Draft&>();
            // A second native copy, separate from other_world, so a world can also be attached to
            // itself.
            World target = at_boundary([&] { return draft.to_native(); });
            instance::TsdInstance prepared{std::move(other_world), other_link, prefix, suffix, std::nullopt};
            if (translation || rotation) {
                // If just one of the two is given, the other part keeps RigidTransform's default.
                instance::RigidTransform transform;
                if (translation) transform.translation = {(*translation)[0], (*translation)[1], (*translation)[2]};
                if (rotation) {
                    const auto& r = *rotation;
                    // Python passes x, y, z, w but Eigen's constructor takes w first, so [0, 0, 0,
                    // 1] becomes q(1, 0, 0, 0), the identity. The negated comparison below also
                    // catches a NaN norm, and the finite test catches components so large that the
                    // norm overflows.
                    Eigen::Quaternionf q(r[3], r[0], r[1], r[2]);
                    // A zero quaternion would turn every pose into NaN.
                    if (!(q.norm() > 0.0f) || !std::isfinite(q.norm())) {
                        throw py::value_error("other_rotation: a zero or non-finite quaternion is no rotation");
                    }
                    // Any usable length is accepted: [0, 0, 0, 2] also ends up as the identity.
                    transform.rotation = q.normalized();
                }
                prepared.transform = transform;
            }
            try {
                // The transform has to be in place by now, as apply_options() takes no arguments
                // and works from what prepared holds. A failure here or in attach_tsd can only
                // leave target half changed, never the draft, and a tool error reaches Python as a
                // RuntimeError.
                prepared.apply_options();
                instance::attach_tsd(target, self_link, prepared.current());
            } catch (const tools::WorldToolError& error) {
                throw std::runtime_error(error.what());
            }
            put(draft, target);
            return self;
        },
        py::arg("other"), py::arg("self_link_name") = py::none(), py::arg("other_link_name") = py::none(),
        py::arg("other_translation") = py::none(), py::arg("other_rotation") = py::none(),
        py::arg("other_prefix") = py::none(), py::arg("other_suffix") = py::none(), kAttachDoc);
    // Going through a native World builds new drafts. Copying the slots instead would share the
    // same Python objects between both worlds.
    cls.def(
        "deepcopy", [](const Draft& draft) { return Draft::from_native(at_boundary([&] { return draft.to_native(); })); },
        "deepcopy(self)\n--\n\nDeep copy this world.");
    cls.def(
        "add_ground_plane",
        [](Draft& draft, py::handle height) {
            float z = 0.0f;
            try {
                z = to_f32(height);
            } catch (py::error_already_set& error) {
                throw argument_type_error("height", exception_text(error));
            }
            // Appended to the held list in place: the world's other drafts stay the same objects.
            py::object hierarchy = draft.slots[slot_index<World>("hierarchy")];
            py::list geoms = hierarchy.cast<PyDraft<multibody::Hierarchy>&>().slots[slot_index<multibody::Hierarchy>("geoms")];
            multibody::geom::Geometry plane;
            // The number is the count of all geometries before the append, not just of planes: an
            // empty list gives "ground_0", and a list of three gives "ground_3".
            plane.name = "ground_" + std::to_string(geoms.size());
            plane.shape = multibody::geom::ShapeType::InfinitePlane;
            plane.position = {0.0f, 0.0f, z};
            with_exclusive(draft, [&] { geoms.append(HasPyDraft<multibody::geom::Geometry>::into_storage(plane)); });
        },
        py::arg("height"), kGroundDoc);
}

}  // namespace tarquen_scene_descriptor::pybindings
