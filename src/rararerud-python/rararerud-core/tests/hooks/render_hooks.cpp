// Test-only module: makes and reaches state of `rararerud` objects that only
// the render road makes or reads, so that Python tests can drive them. Types
// are shared with `rararerud` through the binding layer's type registry.

#include "rararerud_py/binding/scene_data.hpp"
#include "rararerud_py/render/image.hpp"
#include "rararerud_py/render/render_errors.hpp"

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstring>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

namespace py = pybind11;
using rararerud_py::data::SceneData;
namespace render = rararerud_py::render;

namespace {

render::PixelLayout layout_named(const std::string& name) {
    static const std::map<std::string, render::PixelLayout> layouts{
        {"L8", render::PixelLayout::L8},       {"LA8", render::PixelLayout::LA8},
        {"RGB8", render::PixelLayout::RGB8},   {"RGBA8", render::PixelLayout::RGBA8},
        {"L16", render::PixelLayout::L16},     {"LA16", render::PixelLayout::LA16},
        {"RGB16", render::PixelLayout::RGB16}, {"RGBA16", render::PixelLayout::RGBA16},
        {"RGB32F", render::PixelLayout::RGB32F}, {"RGBA32F", render::PixelLayout::RGBA32F},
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
        render::DynamicImage image{layout_named(layout), width, height, {}};
        const std::string bytes = *samples;
        if (bytes.size() != std::size_t{width} * height * image.pixel_bytes())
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

void raise_render_error(const std::string& variant, const std::string& text) {
    if (variant == "RenderClosed") render::to_py_err(render::RenderClosed{});
    if (variant == "InvalidArgument") render::to_py_err(render::InvalidArgument{});
    if (variant == "InvalidFile") render::to_py_err(render::InvalidFile{});
    if (variant == "Unknown") render::to_py_err(render::Unknown{text});
    if (variant == "CaptureEmpty") render::to_py_err(render::Capture{render::ReceiveError::Empty});
    if (variant == "CaptureClosed") render::to_py_err(render::Capture{render::ReceiveError::Closed});
    throw std::invalid_argument("no such variant");
}

}  // namespace

PYBIND11_MODULE(rararerud_render_hooks, module) {
    module.def("size_changed", [](const SceneData& data) { return data.size_changed(); }, py::arg("data"));
    module.def("clear_size_changed", [](const SceneData& data) { data.clear_size_changed(); }, py::arg("data"));
    module.def("local_image", &local_image, py::arg("layout"), py::arg("width"), py::arg("height"),
               py::arg("samples"), py::arg("atlas") = py::none());
    module.def(
        "camera_target_image",
        [](py::object app, std::uint64_t index) {
            return render::PyImage{render::CameraTargetImage{std::move(app), index}};
        },
        py::arg("app"), py::arg("index"));
    module.def("raise_render_error", &raise_render_error, py::arg("variant"), py::arg("text") = "");
}
