// Test-only module: makes and reaches state of `rararerud` objects that only
// the render road makes or reads, so that Python tests can drive them. Types
// are shared with `rararerud` through the binding layer's type registry.

#include "rararerud_py/binding/scene_data.hpp"
#include "rararerud_py/render/dlpack/tensor.hpp"
#include "rararerud_py/render/image.hpp"
#include "rararerud_py/render/input.hpp"
#include "rararerud_py/render/render_errors.hpp"
#include "rararerud_py/render/ui_callbacks.hpp"
#include "rararerud_py/render/widget_layout.hpp"

#include <tarquen_editor/inspector_events.hpp>
#include <vorrik_log/log.hpp>
#include <vorrik_log/runtime.hpp>

#include <pybind11/pybind11.h>
#include <dlpack/dlpack.h>
#include <pybind11/stl.h>

#include <cstring>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace py = pybind11;
using rararerud_py::data::SceneData;
namespace render = rararerud_py::render;

namespace {

render::PixelLayout layout_named(const std::string& name) {
    static const std::map<std::string, render::PixelLayout> layouts{
        {"L8", render::PixelLayout::L8},       {"LA8", render::PixelLayout::La8},
        {"RGB8", render::PixelLayout::Rgb8},   {"RGBA8", render::PixelLayout::Rgba8},
        {"L16", render::PixelLayout::L16},     {"LA16", render::PixelLayout::La16},
        {"RGB16", render::PixelLayout::Rgb16}, {"RGBA16", render::PixelLayout::Rgba16},
        {"RGB32F", render::PixelLayout::Rgb32F}, {"RGBA32F", render::PixelLayout::Rgba32F},
    };
    return layouts.at(name);
}

/// A local image of `layout` with `samples` (raw native-order bytes), or
/// without CPU pixels when `samples` is None; `atlas` is (tile width, tile
/// height, columns, rows, instances).
render::PyImage local_image(const std::string& layout, std::uint32_t width, std::uint32_t height,
                            const std::optional<py::bytes>& samples,
                            const std::optional<std::array<std::uint32_t, 5>>& atlas) {
    render::ImageRecord record;
    if (samples) {
        render::DynamicImage image{width, height, layout_named(layout), {}};
        const std::string bytes = *samples;
        if (bytes.size() != std::size_t{width} * height * vorrik_render::asset::image::bytes_per_pixel(image.layout))
            throw std::invalid_argument("sample bytes do not match the size");
        image.bytes.assign(bytes.begin(), bytes.end());
        record.pixels = std::move(image);
    }
    if (atlas) {
        record.atlas = render::AtlasLayout{(*atlas)[0], (*atlas)[1], (*atlas)[2], (*atlas)[3], (*atlas)[4]};
        if (record.pixels && !render::atlas_fits(*record.atlas, *record.pixels))
            throw std::invalid_argument("the atlas does not fit the image");
    }
    return render::PyImage{render::LocalImage{std::move(record)}};
}

/// Stands in for a render app that owns exports: its CUDA context is made as
/// a batch-render app makes it.
struct ExportOwner {
    render::ExportOwner owner;
};

using gpu_ext::extension::DataShape;
using gpu_ext::extension::ElementType;
using gpu_ext::extension::ExportBuffer;
using gpu_ext::extension::Platform;

/// An export record. With `owned` the descriptor `fd` becomes the record's,
/// closed with it unless an importer took it; without, `fd` is only a number.
ExportBuffer export_record(std::int64_t fd, std::uint64_t size, const std::string& layout,
                           const std::array<std::uint32_t, 4>& extents, int platform, const std::string& element,
                           bool owned) {
    ExportBuffer buffer;
    buffer.handle = std::make_shared<gpu_ext::extension::BufferHandle>(fd);
    if (!owned) buffer.handle->mark_ownership_transferred();
    buffer.size = size;
    buffer.shape = DataShape{layout == "Nhwc" ? DataShape::Layout::Nhwc : DataShape::Layout::Nchw, extents};
    buffer.platform = static_cast<Platform>(platform);
    buffer.element = element == "u32" ? ElementType::u32 : ElementType::f32;
    return buffer;
}

/// A tensor over a new export record of `owner`.
render::dlpack::PyTensor export_tensor(py::object owner, std::int64_t fd, std::uint64_t size, const std::string& layout,
                                       const std::array<std::uint32_t, 4>& extents, int platform,
                                       const std::string& element, bool owned) {
    auto& export_owner = owner.cast<ExportOwner&>();
    return render::dlpack::PyTensor{export_record(fd, size, layout, extents, platform, element, owned),
                                    std::move(owner), &export_owner.owner};
}

/// The fields of an unconsumed "dltensor" capsule.
py::dict capsule_fields(const py::capsule& capsule) {
    auto* tensor = static_cast<DLManagedTensor*>(PyCapsule_GetPointer(capsule.ptr(), "dltensor"));
    if (!tensor) throw py::error_already_set();
    const DLTensor& t = tensor->dl_tensor;
    py::dict out;
    out["data"] = reinterpret_cast<std::uintptr_t>(t.data);
    out["device"] = py::make_tuple(static_cast<int>(t.device.device_type), t.device.device_id);
    out["dtype"] = py::make_tuple(static_cast<int>(t.dtype.code), static_cast<int>(t.dtype.bits),
                                  static_cast<int>(t.dtype.lanes));
    out["shape"] = std::vector<std::int64_t>(t.shape, t.shape + t.ndim);
    out["strides"] = std::vector<std::int64_t>(t.strides, t.strides + t.ndim);
    out["byte_offset"] = t.byte_offset;
    return out;
}

/// Takes the tensor as a consumer does: renames the capsule, then releases it.
void consume(const py::capsule& capsule) {
    auto* tensor = static_cast<DLManagedTensor*>(PyCapsule_GetPointer(capsule.ptr(), "dltensor"));
    if (!tensor) throw py::error_already_set();
    PyCapsule_SetName(capsule.ptr(), "used_dltensor");
    tensor->deleter(tensor);
}

using Buttons = std::vector<std::pair<std::vector<int>, std::vector<int>>>;

/// The button state the service reports in one frame: `held`, and
/// `released` let go during it.
template <class Update, class Make>
Update button_update(const std::vector<int>& held, const std::vector<int>& released, const Make& make) {
    Update update;
    for (const int b : released) update.press(make(b));
    for (const int b : held) update.press(make(b));
    for (const int b : released) update.release(make(b));
    return update;
}

/// An `Input` refreshed from the client's input state after syncs of
/// synthetic service events. Each sync is (keyboard frames, mouse frames,
/// clicked ids, ray or None), a frame being (held, released) with keys and
/// buttons as their enumeration numbers; the events of one sync are drained
/// together, as the client does.
render::PyInput input_after(
    const std::vector<std::tuple<Buttons, Buttons, std::vector<std::uint64_t>, std::optional<std::array<float, 6>>>>&
        syncs) {
    namespace in = vorrik_render::input;
    const auto key = [](int k) { return in::KeyCode::named(static_cast<in::Key>(k)); };
    const auto button = [](int b) { return in::MouseButton::of(static_cast<in::MouseButton::Kind>(b)); };
    in::Input state;
    render::PyInput input;
    for (const auto& [keyboard, mouse, ctrls, ray] : syncs) {
        state.clear();
        for (const auto& [held, released] : keyboard)
            state.record_keyboard(button_update<in::KeyboardInput>(held, released, key));
        for (const auto& [held, released] : mouse)
            state.record_mouse(button_update<in::MouseInput>(held, released, button));
        if (!ctrls.empty()) {
            tarquen_editor::InspectorEvents events;
            events.clicked.insert(ctrls.begin(), ctrls.end());
            state.record_ctrl_events(std::move(events));
        }
        if (ray) state.mouse_ray = in::MouseRay{{(*ray)[0], (*ray)[1], (*ray)[2]}, {(*ray)[3], (*ray)[4], (*ray)[5]}};
        input.refresh(state);
    }
    return input;
}

/// Runs the UI dispatch of a sync over the given callbacks and events; this
/// module's own copy of the logging is started so that its warnings show.
void dispatch_ui(const std::map<std::uint64_t, py::object>& clicks, const std::map<std::uint64_t, py::object>& toggles,
                 const std::vector<std::uint64_t>& clicked, const std::map<std::uint64_t, bool>& toggled) {
    (void)vorrik_log::runtime::initialize(vorrik_log::Level::info);
    render::UiCallbacks callbacks;
    callbacks.clicks.insert(clicks.begin(), clicks.end());
    callbacks.toggles.insert(toggles.begin(), toggles.end());
    vorrik_render::input::Input input;
    tarquen_editor::InspectorEvents events;
    events.clicked.insert(clicked.begin(), clicked.end());
    events.toggled.insert(toggled.begin(), toggled.end());
    input.record_ctrl_events(std::move(events));
    callbacks.dispatch(input);
}

void raise_render_error(const std::string& variant, const std::string& text) {
    if (variant == "RenderClosed") render::to_py_err(render::RenderClosed{});
    if (variant == "InvalidArgument") render::to_py_err(render::InvalidArgument{});
    if (variant == "InvalidFile") render::to_py_err(render::InvalidFile{});
    if (variant == "Unknown") render::to_py_err(render::Unknown{text});
    if (variant == "CaptureEmpty") render::to_py_err(render::Capture{render::ReceiveError::Empty});
    if (variant == "CaptureClosed") render::to_py_err(render::Capture{render::ReceiveError::Closed});
    throw std::invalid_argument("no such variant");
}

/// A parsed length as ("auto",), ("px", value) or ("percent", value).
py::tuple layout_value(const vorrik_render::widget::LayoutValue& value) {
    namespace layout = vorrik_render::widget::layout;
    if (const auto* px = std::get_if<layout::Px>(&value)) return py::make_tuple("px", px->value);
    if (const auto* percent = std::get_if<layout::Percent>(&value)) return py::make_tuple("percent", percent->value);
    return py::make_tuple("auto");
}

/// The six parsed lengths of a `Layout`, left, right, top, bottom, width, height.
py::list parse_layout(const render::PyLayout& layout) {
    const vorrik_render::widget::WidgetLayout parsed = render::create_rs_layout(layout);
    py::list out;
    for (const auto* value : {&parsed.left, &parsed.right, &parsed.top, &parsed.bottom, &parsed.width, &parsed.height})
        out.append(layout_value(*value));
    return out;
}

}  // namespace

PYBIND11_MODULE(rararerud_render_hooks, module) {
    module.def("size_changed", [](const SceneData& data) { return data.size_changed(); }, py::arg("data"));
    module.def("clear_size_changed", [](const SceneData& data) { data.clear_size_changed(); }, py::arg("data"));
    module.def("local_image", &local_image, py::arg("layout"), py::arg("width"), py::arg("height"),
               py::arg("samples"), py::arg("atlas") = py::none());
    py::class_<ExportOwner>(module, "ExportOwner")
        .def(py::init([](bool with_cuda, const std::optional<std::vector<std::string>>& runtime_names) {
                 auto owner = std::make_unique<ExportOwner>();
                 if (!with_cuda) return owner;
                 if (!runtime_names) {
                     owner->owner.cuda = render::dlpack::try_cuda_context();
                     return owner;
                 }
                 std::vector<const char*> names;
                 for (const std::string& name : *runtime_names) names.push_back(name.c_str());
                 owner->owner.cuda = render::dlpack::try_cuda_context(names);
                 return owner;
             }),
             py::arg("with_cuda"), py::arg("runtime_names") = py::none())
        .def_property_readonly("has_cuda", [](const ExportOwner& o) { return o.owner.cuda != nullptr; })
        .def("close", [](ExportOwner& o) { o.owner.closed = true; })
        .def(
            "add_export",
            [](ExportOwner& o, std::int64_t fd, std::uint64_t size, const std::array<std::uint32_t, 4>& extents) {
                o.owner.export_buffers.push_back(export_record(fd, size, "Nhwc", extents, 2, "f32", false));
            },
            py::arg("fd"), py::arg("size"), py::arg("extents"))
        .def(
            "camera_image",
            [](py::object self, std::uint64_t index) {
                auto* owner = &self.cast<ExportOwner&>().owner;
                return render::PyImage{render::CameraTargetImage{std::move(self), owner, index}};
            },
            py::arg("index"));
    module.def("export_tensor", &export_tensor, py::arg("owner"), py::arg("fd"), py::arg("size"), py::arg("layout"),
               py::arg("extents"), py::arg("platform") = 2, py::arg("element") = "f32", py::arg("owned") = false);
    module.def("capsule_fields", &capsule_fields, py::arg("capsule"));
    module.def("consume", &consume, py::arg("capsule"));
    module.def("input_after", &input_after, py::arg("syncs"));
    module.attr("KEY_A") = static_cast<int>(render::KeyCode::KeyA);
    module.attr("KEY_F5") = static_cast<int>(render::KeyCode::F5);
    module.attr("KEY_SHIFT") = static_cast<int>(render::KeyCode::ShiftLeft);
    module.attr("KEY_TAB") = static_cast<int>(render::KeyCode::Tab);
    module.attr("KEY_ESC") = static_cast<int>(render::KeyCode::Escape);
    module.attr("MOUSE_LEFT") = static_cast<int>(render::MouseButton::Left);
    module.attr("MOUSE_BACK") = static_cast<int>(render::MouseButton::Back);
    module.def("dispatch_ui", &dispatch_ui, py::arg("clicks"), py::arg("toggles"), py::arg("clicked"), py::arg("toggled"));
    module.def("parse_layout", &parse_layout, py::arg("layout"));
    module.def("parse_val", [](const py::object& value) { return layout_value(render::parse_val(value)); }, py::arg("value"));
    module.def("raise_render_error", &raise_render_error, py::arg("variant"), py::arg("text") = "");
}
