/*
 * Gives Python the `Image` type: reading and writing pixels as numpy arrays, saving to disk, and
 * moving a picture into a render app's image set. Pixel access and saving go through
 * `with_record`, which finds the CPU record behind the variant the image holds and, for an app's
 * entry, keeps the app borrowed while the work runs. `upload_if_not_with_assets` turns a local
 * image into a handle image, and from then on the app's set holds its pixels. Camera targets have
 * no CPU record, so these paths raise for them.
 */
#include "rararerud_py/render/image.hpp"

#include "rararerud_py/binding/args.hpp"
#include "rararerud_py/render/image_codec.hpp"
#include "rararerud_py/render/render_app.hpp"
#include "rararerud_py/render/render_errors.hpp"
#include "rararerud_py/render/replace_file.hpp"

#include <fmt/format.h>
#include <pybind11/numpy.h>

#include <cstring>
#include <stdexcept>
#include <string>

namespace py = pybind11;

namespace rararerud_py::render {

namespace {


[[noreturn]] void raise_os_error(const std::string& message) { raise(PyExc_OSError, message); }
[[noreturn]] void raise_invalid(const std::string& message) { raise(invalid_argument_error_type(), message); }
[[noreturn]] void raise_no_cpu_data() { raise_os_error("Image data is not available in CPU memory"); }

[[noreturn]] void raise_destroyed() { throw py::key_error("Image has been destroyed"); }

// `with_record` calls this only after it has taken the borrow, so the set is not looked up while a
// conflicting borrow is held.
vorrik_render::asset::ImageAssetSet& assets_of(PyRenderApp& app) {
    return app.require_ready().client.states().expect_mut<vorrik_render::asset::ImageAssetSet>();
}

/// Runs `work` on the image's record: its own, or its app's entry, with the
/// app borrowed shared (`Write` false) or exclusively; an entry written to is
/// sent to the service at the next sync.
template <bool Write, class Work>
decltype(auto) with_record(PyImage& image, const Work& work) {
    // A local record belongs to the Python object itself, so no app is borrowed.
    if (auto* local = std::get_if<LocalImage>(&image.inner)) return work(local->record);
    auto* handle = std::get_if<HandleImage>(&image.inner);
    if (!handle) throw py::key_error("Camera target can not be accessed as CPU image");
    PyRenderApp& app = *handle->owner;
    const std::uint64_t id = handle->handle->id();
    if constexpr (Write) {
        // The guard is taken before the lookup and lives until `work` has returned, so the record
        // pointer is used only under the borrow. `work` should therefore return values, not
        // references into the record.
        const auto borrow = app.borrow().exclusive();
        ImageRecord* record = assets_of(app).get_mut(id);
        if (!record) raise_destroyed();
        return work(*record);
    } else {
        const auto borrow = app.borrow().shared();
        const ImageRecord* record = assets_of(app).get(id);
        if (!record) raise_destroyed();
        return work(*record);
    }
}

// Converts the samples to 8 bits first, then copies them whole or, for an atlas, cuts them into
// one tile per instance.
py::array_t<std::uint8_t> read_pixels(const ImageRecord& record) {
    if (!record.pixels) raise_no_cpu_data();
    const DynamicImage& pixels = *record.pixels;
    const std::size_t c = channel_count(pixels.layout);
    const std::vector<std::uint8_t> samples = to_8bit_samples(pixels);
    if (!record.atlas) {
        py::array_t<std::uint8_t> out({std::size_t{pixels.height}, std::size_t{pixels.width}, c});
        // The length comes from `samples`, so this relies on the conversion giving exactly height
        // * width * c bytes.
        std::memcpy(out.mutable_data(), samples.data(), samples.size());
        return out;
    }
    const AtlasLayout& atlas = *record.atlas;
    const std::size_t w = atlas.tile_width;
    const std::size_t h = atlas.tile_height;
    py::array_t<std::uint8_t> out({std::size_t{atlas.instances}, h, w, c});
    std::uint8_t* dst = out.mutable_data();
    // The stride is the full picture width, not columns * tile_width, because the grid may be
    // narrower than the picture.
    const std::size_t atlas_row = std::size_t{pixels.width} * c;
    // Tiles are numbered row by row. With 3 columns of 64x48 tiles, instance 4 is in column 1 of
    // row 1, so x = 64 and y = 48; its row r = 2 lands at byte (4 * 48 + 2) * 64 * c of the
    // output.
    for (std::size_t i = 0; i < atlas.instances; ++i) {
        const std::size_t x = (i % atlas.columns) * w;
        const std::size_t y = (i / atlas.columns) * h;
        for (std::size_t r = 0; r < h; ++r)
            std::memcpy(dst + (i * h + r) * w * c, samples.data() + (y + r) * atlas_row + x * c, w * c);
    }
    return out;
}

/// The array, or the binding layer's TypeError naming `pixels`.
py::array as_array(const py::object& value) {
    // Nothing is converted here: a list of numbers raises instead of being copied into a new
    // array.
    if (!py::isinstance<py::array>(value))
        throw py::type_error(fmt::format("argument 'pixels': '{}' object is not a numpy.ndarray",
                                         py::str(py::type::handle_of(value).attr("__name__")).cast<std::string>()));
    return py::reinterpret_borrow<py::array>(value);
}

void require_uint8(const py::array& array) {
    // Compares object identity, which works because numpy shares one built-in dtype object for
    // uint8.
    if (!array.dtype().is(py::dtype::of<std::uint8_t>()))
        throw py::type_error(fmt::format("argument 'pixels': expected an array of uint8, got {}",
                                         py::str(array.dtype()).cast<std::string>()));
}

// The writers read the array as one packed run of bytes, which a transposed or stepped view such
// as `a[:, ::2]` does not offer.
bool c_contiguous(const py::array& array) { return (array.flags() & py::array::c_style) != 0; }

void require_colour_channels(py::ssize_t c) {
    if (c != 3 && c != 4) raise_invalid(fmt::format("pixels must have 3 (RGB) or 4 (RGBA) channels, got {}", c));
}

// Replaces the whole picture. Every check comes before the first change, so a rejected array
// leaves the record as it was.
void write_regular(ImageRecord& record, const py::array& array) {
    if (array.ndim() != 3) raise_invalid(fmt::format("pixels must be a 3D array, got {} dimensions", array.ndim()));
    require_uint8(array);
    if (!record.pixels) raise_no_cpu_data();
    DynamicImage& pixels = *record.pixels;
    const py::ssize_t h = array.shape(0);
    const py::ssize_t w = array.shape(1);
    const py::ssize_t c = array.shape(2);
    if (h != py::ssize_t{pixels.height} || w != py::ssize_t{pixels.width})
        raise_invalid(fmt::format("pixels dimensions ({}x{}) must match current image dimensions ({}x{})", w, h,
                                  pixels.width, pixels.height));
    if (!c_contiguous(array)) raise_invalid("pixels array must be contiguous in memory");
    require_colour_channels(c);
    const auto* data = static_cast<const std::uint8_t*>(array.data());
    // Bytes and layout must change together, since readers derive the channel count from the
    // layout. A write may switch it: a 640x480 RGBA picture given RGB pixels goes from 1228800 to
    // 921600 bytes.
    pixels.bytes.assign(data, data + array.nbytes());
    pixels.layout = c == 3 ? PixelLayout::Rgb8 : PixelLayout::Rgba8;
}

// Copies the tiles into the existing buffer, the reverse of the atlas branch in `read_pixels`.
// Size and layout stay fixed, so the channels must match the record, unlike in `write_regular`.
void write_atlas(ImageRecord& record, const AtlasLayout& atlas, const py::array& array) {
    if (array.ndim() != 4)
        raise_invalid(fmt::format(
            "Per-instance texture requires a 4D pixel array (num_instances, height, width, channels), got {}D",
            array.ndim()));
    require_uint8(array);
    const py::ssize_t n = array.shape(0);
    const py::ssize_t h = array.shape(1);
    const py::ssize_t w = array.shape(2);
    const py::ssize_t c = array.shape(3);
    require_colour_channels(c);
    if (w != py::ssize_t{atlas.tile_width} || h != py::ssize_t{atlas.tile_height})
        raise_invalid(fmt::format("Tile pixels ({}x{}) must match tile size ({}x{})", w, h, atlas.tile_width,
                                  atlas.tile_height));
    if (n != py::ssize_t{atlas.instances})
        raise_invalid(fmt::format("Batch size {} must match num_instances {}", n, atlas.instances));
    if (!c_contiguous(array)) raise_invalid("pixels must be contiguous in memory");
    if (!record.pixels) raise_no_cpu_data();
    DynamicImage& pixels = *record.pixels;
    const std::size_t record_channels = channel_count(pixels.layout);
    if (static_cast<std::size_t>(c) != record_channels)
        raise_invalid(fmt::format("pixels have {} channels but atlas image has {} channels", c, record_channels));
    // An equal channel count does not settle the sample size, and the offsets below count one byte
    // per sample, so the layout must be the 8-bit one.
    if (c == 3 && pixels.layout != PixelLayout::Rgb8) raise_os_error("Atlas image is not RGB");
    if (c == 4 && pixels.layout != PixelLayout::Rgba8) raise_os_error("Atlas image is not RGBA");
    const auto* src = static_cast<const std::uint8_t*>(array.data());
    const std::size_t tile_row = std::size_t(w) * std::size_t(c);
    const std::size_t atlas_row = std::size_t{pixels.width} * std::size_t(c);
    // Only the rows of the given tiles are overwritten; grid cells past the last instance keep
    // their bytes.
    for (std::size_t i = 0; i < std::size_t(n); ++i) {
        const std::size_t x = (i % atlas.columns) * atlas.tile_width;
        const std::size_t y = (i / atlas.columns) * atlas.tile_height;
        for (std::size_t r = 0; r < std::size_t(h); ++r)
            std::memcpy(pixels.bytes.data() + (y + r) * atlas_row + x * std::size_t(c),
                        src + (i * std::size_t(h) + r) * tile_row, tile_row);
    }
}

void set_pixels(PyImage& image, const py::object& value) {
    // Done before `with_record`, so a value of the wrong type raises without borrowing the app.
    const py::array array = as_array(value);
    with_record<true>(image, [&](ImageRecord& record) {
        if (record.atlas) write_atlas(record, *record.atlas, array);
        else write_regular(record, array);
    });
}

// Path and format are settled before the record is touched, so an unsupported extension fails
// without a file being written. An atlas image is saved as the whole sheet, not tile by tile.
void save_to_disk(PyImage& image, const py::object& path_obj) {
    const std::string path = path_arg(path_obj, "path").native();
    const FormatChoice choice = format_from_path(path);
    if (!choice.format) raise_os_error("Failed to determine image format: " + choice.error);
    // The failure text is carried out of `with_record`, so this error is raised after the borrow
    // has ended; an empty text means success.
    const std::string failure = with_record<false>(image, [&](const ImageRecord& record) {
        if (!record.pixels) raise_no_cpu_data();
        const DynamicImage& pixels = *record.pixels;
        const std::vector<std::uint8_t> samples = to_8bit_samples(pixels);
        const int channels = static_cast<int>(channel_count(pixels.layout));
        return replace_file(path, [&](FileSink& sink) {
            return encode_image(*choice.format, samples.data(), pixels.width, pixels.height, channels, sink);
        });
    });
    if (!failure.empty()) raise_os_error("Failed to save image to disk: " + failure);
}

constexpr const char* kPixelsDoc =
    "numpy.ndarray: the pixels, a new uint8 array: shape (height, width, channels) with 3 (RGB) or 4 (RGBA) "
    "channels for regular images, (num_instances, tile_height, tile_width, channels) for per-instance atlas "
    "images. Writing takes the same shapes as uint8 and raises InvalidArgumentError for a bad shape or "
    "dimensions, OSError when the pixel data is not in CPU memory, KeyError when the image has been destroyed.";

}  // namespace

// Works on the set the caller passes in and takes no borrow itself. Repeated calls with the same
// app give the same handle, as only the first one finds a local image.
vorrik_render::asset::Handle<ImageRecord> upload_if_not_with_assets(PyImage& image, const py::object& app,
                                                                    vorrik_render::asset::ImageAssetSet& assets) {
    if (auto* local = std::get_if<LocalImage>(&image.inner)) {
        // `local` points into `image.inner`, so the record has to be moved out before the next
        // line replaces the variant.
        auto handle = assets.add(std::move(local->record));
        // The stored `app` reference keeps the Python object alive, and with it the raw owner
        // pointer.
        image.inner = HandleImage{app, &app.cast<PyRenderApp&>(), handle};
        return handle;
    }
    auto* handle = std::get_if<HandleImage>(&image.inner);
    if (!handle) throw std::runtime_error("Camera target can not be used as an image widget");
    // Handles mean something only within their own set, so the app must be the very same Python
    // object.
    if (!handle->app.is(app)) throw std::runtime_error("Image belongs to a different RenderApp");
    // The image can still hold a handle whose entry has left the set, so the entry is looked up
    // before the handle is given out.
    if (!assets.get(handle->handle->id())) raise_destroyed();
    return handle->handle;
}

void register_image(py::module_& module) {
    py::options options;
    options.disable_function_signatures();
    // No constructor is bound, so calling `Image()` from Python raises TypeError.
    py::class_<PyImage> cls(module, "Image",
                            "An image: pixels held by this object, in a render app's image set, or a camera "
                            "picture in GPU memory. Images come from render apps and captures.");
    const py::cpp_function get(
        [](PyImage& image) { return with_record<false>(image, [](const ImageRecord& r) { return read_pixels(r); }); },
        py::is_method(cls));
    const py::cpp_function set([](PyImage& image, const py::object& value) { set_pixels(image, value); },
                               py::is_method(cls), py::arg("pixels"));
    const py::cpp_function del([](const py::object&) { throw py::attribute_error("can't delete attribute"); },
                               py::is_method(cls));
    // Built with Python's own `property` because pybind11's `def_property` takes no deleter, and
    // `del image.pixels` should raise the message above.
    cls.attr("pixels") = py::module_::import("builtins").attr("property")(get, set, del, kPixelsDoc);
    cls.def("save_to_disk", &save_to_disk, py::arg("path"),
            "save_to_disk(self, path)\n--\n\nSave the image to the given path, in the format its extension names. "
            "Raises OSError when saving fails.");
}

}  // namespace rararerud_py::render
