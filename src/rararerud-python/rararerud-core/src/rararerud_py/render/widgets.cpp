/*
 * Creates, changes and removes the camera viewports and images drawn in the render window. The
 * creating functions check their arguments, add a widget to the client's `Widgets` state and
 * return a Python handle holding the app, the id and the shown object. The handles' methods find
 * their widget again by that id, so a handle does not own the widget and can outlive it. An update
 * copies the stored widget, edits the copy and hands it back whole, so a failure on the way leaves
 * the shown widget as it was.
 */
#include "rararerud_py/render/widgets.hpp"

#include "rararerud_py/binding/args.hpp"
#include "rararerud_py/render/image.hpp"
#include "rararerud_py/render/render_app.hpp"
#include "rararerud_py/render/widget_layout.hpp"

#include <vorrik_render/widget/widgets.hpp>

#include <optional>
#include <stdexcept>

namespace py = pybind11;

namespace rararerud_py::render {

namespace {

using vorrik_render::widget::WidgetId;
using vorrik_render::widget::Widgets;
using vorrik_render::widget::camera_vp::CameraViewport;
using vorrik_render::widget::image_widget::ImageWidget;

/// The open app's widgets: `RenderClosedError` for a closed app, a
/// `RuntimeError` for a headless one.
Widgets& widgets_of(PyRenderApp& app) {
    // `state_mut` gives null when the client has no such state, which is how a headless app is
    // told from one with a window.
    Widgets* widgets = app.require_ready().client.states().state_mut<Widgets>();
    if (widgets == nullptr) throw std::runtime_error("Widgets are unavailable in headless render mode");
    return *widgets;
}

/// A `layout` argument: all `Auto` for None, else the `Layout` parsed.
vorrik_render::widget::WidgetLayout layout_arg(const py::handle layout) {
    // Default-constructed for None, so no Python object is parsed.
    if (layout.is_none()) return {};
    return create_rs_layout(instance_arg<PyLayout>(layout, "layout", "Layout or None").cast<const PyLayout&>());
}

[[noreturn]] void raise_destroyed() { throw std::runtime_error("The widget has been destroyed"); }

/// The camera's index in its model's camera list.
std::size_t camera_arg(const py::handle camera) {
    // The class is looked up through the Python module at each call, as this code has no C++ type
    // for it; past this test the camera is used through its `index` attribute alone.
    if (!py::isinstance(camera, py::module_::import("rararerud").attr("Camera")))
        throw py::type_error("argument 'camera': expected Camera, got " + type_text(camera));
    return camera.attr("index").cast<std::size_t>();
}

// The reference points into the Python object, so the caller must keep `image` alive while using
// it.
PyImage& image_arg(const py::handle image) {
    return instance_arg<PyImage>(image, "image", "Image").cast<PyImage&>();
}

// Passes on the app's Python object as well as its C++ side, along with the image assets of that
// app's client, so the handle returned belongs to the app the widget is added to.
vorrik_render::asset::Handle<ImageRecord> upload(PyImage& image, const py::object& app_obj, PyRenderApp& app) {
    return upload_if_not_with_assets(image, app_obj, app.require_ready().client.states().expect_mut<vorrik_render::asset::ImageAssetSet>());
}

py::object create_camera_viewport(const PyRenderWidgets& self, const py::object& camera, const py::object& layout,
                                  const py::object& sim_world_index) {
    return with_open_app(self.app, [&](PyRenderApp& app) {
        // The arguments are read before `widgets_of`, in the order camera, world, layout, so a bad
        // argument is reported even in headless mode and nothing has been added when one fails.
        const std::size_t camera_index = camera_arg(camera);
        const std::uint64_t world = unsigned_arg(sim_world_index, "sim_world_index");
        const vorrik_render::widget::WidgetLayout parsed = layout_arg(layout);
        Widgets& widgets = widgets_of(app);
        const WidgetId id = widgets.add(CameraViewport(parsed, world, camera_index));
        // The handle keeps the camera object itself, so its `camera` property gives back the very
        // object passed in.
        return py::cast(PyCameraViewport{self.app, camera, id});
    });
}

py::object create_image_widget(const PyRenderWidgets& self, const py::object& image_obj, const py::object& layout) {
    return with_open_app(self.app, [&](PyRenderApp& app) {
        PyImage& image = image_arg(image_obj);
        const vorrik_render::widget::WidgetLayout parsed = layout_arg(layout);
        Widgets& widgets = widgets_of(app);
        // The upload runs while the argument is built, before `add`, so a failed upload leaves no
        // widget behind. Having passed `widgets_of` first, a headless app never gets as far as
        // uploading.
        const WidgetId id = widgets.add(ImageWidget(parsed, upload(image, self.app, app)));
        return py::cast(PyImageWidget{self.app, image_obj, id});
    });
}

// Handles made earlier stay as Python objects, but their ids no longer name a widget, so a later
// `update` raises.
void clear(const PyRenderWidgets& self) {
    with_open_app(self.app, [](PyRenderApp& app) {
        // A headless app has no widgets to clear.
        if (Widgets* widgets = app.require_ready().client.states().state_mut<Widgets>()) widgets->clear();
    });
}

void update_viewport(PyCameraViewport& self, const py::object& camera, const py::object& layout,
                     const py::object& sim_world_index) {
    with_open_app(self.app, [&](PyRenderApp& app) {
        // An empty optional means the part was not given and stays. Camera and world are read
        // before the widget is looked up, so their errors come before the one for a destroyed
        // widget.
        const std::optional<std::size_t> camera_index = camera.is_none() ? std::nullopt : std::optional(camera_arg(camera));
        const std::optional<std::uint64_t> world =
            sim_world_index.is_none() ? std::nullopt : std::optional(unsigned_arg(sim_world_index, "sim_world_index"));
        Widgets& widgets = widgets_of(app);
        const CameraViewport* stored = widgets.find<CameraViewport>(self.id);
        // The lookup is by type and id, and null means that the widget is gone, through `remove`
        // or `clear`.
        if (stored == nullptr) raise_destroyed();
        // A copy, because the layout parse below may still raise; the stored widget changes only
        // in the `update` call.
        CameraViewport next = *stored;
        if (camera_index) next.camera_index = *camera_index;
        if (world) next.sim_world_index = *world;
        if (!layout.is_none()) next.layout = layout_arg(layout);
        widgets.update(self.id, std::move(next));
        // Set last, so that after a failed update the `camera` property still names the camera
        // being shown.
        if (!camera.is_none()) self.camera = camera;
    });
}

void update_image_widget(PyImageWidget& self, const py::object& image_obj, const py::object& layout) {
    with_open_app(self.app, [&](PyRenderApp& app) {
        // A null pointer stands for an image not given. The object behind it is held by
        // `image_obj` for the whole call.
        PyImage* image = image_obj.is_none() ? nullptr : &image_arg(image_obj);
        // Checks just the type, so a wrong object is refused before any upload. The lengths are
        // parsed further down, so a bad text such as "50 px" is found after the upload, yet still
        // before the widget changes.
        if (!layout.is_none()) instance_arg<PyLayout>(layout, "layout", "Layout or None");
        Widgets& widgets = widgets_of(app);
        const ImageWidget* stored = widgets.find<ImageWidget>(self.id);
        if (stored == nullptr) raise_destroyed();
        ImageWidget next = *stored;
        if (image != nullptr) next.image = upload(*image, self.app, app);
        if (!layout.is_none()) next.layout = layout_arg(layout);
        widgets.update_image_widget(self.id, std::move(next));
        // As with the viewport's camera, the handle follows once the widget has been updated.
        if (image != nullptr) self.image = image_obj;
    });
}

// Shared by both handle classes. It goes through `widgets_of`, so unlike `clear` it raises for a
// headless app.
void remove(const py::object& app_obj, WidgetId id) {
    with_open_app(app_obj, [&](PyRenderApp& app) { widgets_of(app).remove_widget(id); });
}

}  // namespace

void register_render_widgets(py::module_& module) {
    py::options options;
    options.disable_function_signatures();
    py::class_<PyRenderWidgets> cls(module, "RenderWidgets",
                                    "The widgets module for creating UI widgets in the render window.");
    // `sim_world_index` defaults to the Python int 0 here but to None in the viewport's `update`,
    // where None must mean "keep the present world".
    cls.def("create_camera_viewport", &create_camera_viewport, py::arg("camera"), py::arg("layout") = py::none(),
            py::arg("sim_world_index") = 0,
            "create_camera_viewport(self, camera, layout=None, sim_world_index=0)\n--\n\n"
            "Show the live picture of a camera of the launched model in the render window, after the next sync.\n\n"
            "Args:\n    camera (Camera): the camera.\n    layout (Layout | None): where the viewport sits; automatic "
            "without it.\n    sim_world_index (int): the world whose camera is shown.\n\n"
            "Returns:\n    CameraViewport: the widget.");
    cls.def("create_image_widget", &create_image_widget, py::arg("image"), py::arg("layout") = py::none(),
            "create_image_widget(self, image, layout=None)\n--\n\n"
            "Show an image in the render window, after the next sync; a captured image moves into this render "
            "app.\n\nArgs:\n    image (Image): the image.\n    layout (Layout | None): where the image sits; at its "
            "own size in the top left corner without it.\n\nReturns:\n    ImageWidget: the widget.");
    cls.def("clear", &clear,
            "clear(self)\n--\n\nRemove every widget of the render app, for reuse of one render app across scenes.");
}

// Registers the classes returned by the creating functions. They have no `init`, so Python code
// gets instances from `create_camera_viewport` and `create_image_widget` and cannot construct
// them. They must be registered before those functions run, as `py::cast` needs the type.
void register_widget_handles(py::module_& widgets) {
    py::options options;
    options.disable_function_signatures();
    py::class_<PyCameraViewport> viewport(widgets, "CameraViewport", "A camera viewport widget in the render window.");
    viewport.def("update", &update_viewport, py::arg("camera") = py::none(), py::arg("layout") = py::none(),
                 py::arg("sim_world_index") = py::none(),
                 "update(self, camera=None, layout=None, sim_world_index=None)\n--\n\n"
                 "Change the viewport; every part that is not given stays. After `remove` it raises an error.");
    // The lambda picks the app and id out of the handle, so one `remove` serves both classes; the
    // handle itself is left unchanged.
    viewport.def("remove", [](const PyCameraViewport& self) { remove(self.app, self.id); },
                 "remove(self)\n--\n\nRemove the viewport; further `update` calls raise an error.");
    viewport.def_property_readonly(
        "camera", [](const PyCameraViewport& self) { return self.camera; }, "Camera: the camera shown.");
    py::class_<PyImageWidget> image(widgets, "ImageWidget", "An image widget in the render window.");
    image.def("update", &update_image_widget, py::arg("image") = py::none(), py::arg("layout") = py::none(),
              "update(self, image=None, layout=None)\n--\n\n"
              "Change the widget; every part that is not given stays. After `remove` it raises an error.");
    image.def("remove", [](const PyImageWidget& self) { remove(self.app, self.id); },
              "remove(self)\n--\n\nRemove the widget; further `update` calls raise an error.");
    image.def_property_readonly(
        "image", [](const PyImageWidget& self) { return self.image; }, "Image: the image shown.");
}

}  // namespace rararerud_py::render
