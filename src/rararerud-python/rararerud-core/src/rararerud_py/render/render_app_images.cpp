/*
 * Gives Python image objects that belong to an open app, either new ones built from a numpy array
 * or existing ones found by texture name. New pixels are checked and copied into an image record
 * before the app is borrowed, so bad data is reported even on a closed app. Both paths return a
 * handle paired with the app's Python object, which keeps the app alive as long as the image.
 */
#include "rararerud_py/render/image.hpp"
#include "rararerud_py/render/render_app.hpp"
#include "rararerud_py/render/render_errors.hpp"

#include <fmt/format.h>
#include <pybind11/numpy.h>

#include <variant>
#include <vector>

namespace py = pybind11;

namespace rararerud_py::render {

using vorrik_render::asset::image::ImageError;

py::object create_image(const py::object& self, const py::object& pixels_obj, bool is_srgb, bool keep_in_cpu) {
    const auto pixels = py::reinterpret_borrow<py::array>(pixels_obj);
    // The borrow above checks nothing, so the `isinstance` test must stay first; it stops the
    // later tests from reading a non-array.
    if (!py::isinstance<py::array>(pixels_obj) || pixels.ndim() != 3 || !pixels.dtype().is(py::dtype::of<std::uint8_t>()))
        throw py::type_error("argument 'pixels': expected a 3-dimensional numpy.ndarray of uint8");
    if ((pixels.flags() & py::array::c_style) == 0)
        raise(invalid_argument_error_type(), "pixels array must be contiguous in memory");
    const auto* bytes = static_cast<const std::uint8_t*>(pixels.data());
    // The array is (height, width, channels) while the record takes width first: shape (480, 640,
    // 3) passes 640, 480, 3 and 921600 bytes.
    auto made = ImageRecord::from_pixels(std::vector<std::uint8_t>(bytes, bytes + pixels.nbytes()),
                                         static_cast<std::uint32_t>(pixels.shape(1)),
                                         static_cast<std::uint32_t>(pixels.shape(0)),
                                         static_cast<std::uint8_t>(pixels.shape(2)), is_srgb, keep_in_cpu);
    if (const auto* failed = std::get_if<ImageError>(&made)) {
        if (failed->kind == ImageError::Kind::BufferCreationFailed)
            raise(other_render_error_type(), "Failed to create image: " + failed->text());
        raise(invalid_argument_error_type(), "Invalid pixel data: " + failed->text());
    }
    return with_open_app(self, [&](PyRenderApp& app) {
        auto handle = app.require_ready().client.states().expect_mut<vorrik_render::asset::ImageAssetSet>().add(
            std::get<ImageRecord>(std::move(made)));
        return py::cast(PyImage{HandleImage{self, &app, std::move(handle)}});
    });
}

py::object get_texture_image(const py::object& self, const std::string& name) {
    PyRenderApp& app = self.cast<PyRenderApp&>();
    const auto borrow = app.borrow().shared();
    // A closed app raises here, before the name is looked up.
    RenderAppReady& ready = app.require_ready();
    auto handle = ready.client.get_texture_handle(name);
    if (!handle) raise(invalid_argument_error_type(), fmt::format("No texture with name '{}' found", name));
    return py::cast(PyImage{HandleImage{self, &app, std::move(handle)}});
}

}  // namespace rararerud_py::render
