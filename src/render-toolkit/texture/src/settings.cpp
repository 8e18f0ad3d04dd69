/*
 * Converts between the text of a texture's meta file and the loader settings. Reading starts with
 * ron::parse, and a chain of read functions then walks down the value tree, each taking one value
 * and throwing a RonError at its position when it does not fit. Writing runs the other way and
 * produces text directly. Both directions share the name tables, where a name's index stands for
 * the enumerator's value. The implicit_some flag of the document is passed down to the readers
 * that meet options.
 */
#include <render_toolkit/io/texture/settings.hpp>

#include <vorrik_utils/format.hpp>
#include <vorrik_utils/overloaded.hpp>

#include <fmt/format.h>

#include <array>
#include <charconv>
#include <initializer_list>
#include <limits>

namespace render_toolkit::io::texture {

namespace render = render_platform::render;

std::string_view image_format_name(ImageFormat format) noexcept {
    switch (format) {
        case ImageFormat::Hdr: return "Hdr";
        case ImageFormat::Jpeg: return "Jpeg";
        case ImageFormat::Ktx2: return "Ktx2";
        case ImageFormat::Png: return "Png";
    }
    // Reached only by a value outside the enumeration; the function is noexcept and has to return
    // something.
    return "Png";
}

namespace {

using ron::RonError;
using ron::Value;

// In these tables the index is cast to the enumerator when reading and back when writing, so the
// order must match the enum exactly. A swapped pair would still compile and would silently
// exchange two meanings.
constexpr std::array<std::string_view, 8> kLayoutNames{"Right", "Left", "Up", "Down", "Front", "Back", "Ignore", "Unsupported"};
constexpr std::array<std::string_view, 4> kFormatNames{"Hdr", "Jpeg", "Ktx2", "Png"};
constexpr std::array<std::string_view, 4> kAddressNames{"ClampToEdge", "Repeat", "MirrorRepeat", "ClampToBorder"};
constexpr std::array<std::string_view, 2> kFilterNames{"Nearest", "Linear"};
constexpr std::array<std::string_view, 8> kCompareNames{"Never", "Less", "Equal", "LessEqual", "Greater", "NotEqual", "GreaterEqual", "Always"};
constexpr std::array<std::string_view, 4> kBorderNames{"TransparentBlack", "OpaqueBlack", "OpaqueWhite", "Zero"};

// Because this never returns, callers can use a pointer right after their null check and can end
// without a return statement.
[[noreturn]] void invalid_type(const Value& value, std::string_view expected) {
    throw RonError(value.at, fmt::format("invalid type: {}, expected {}", ron::kind_name(value), expected));
}

bool read_bool(const Value& value) {
    if (const bool* b = std::get_if<bool>(&value.data)) return *b;
    invalid_type(value, "a boolean");
}

template <class T>
T read_integer(const Value& value) {
    const auto* number = std::get_if<ron::Number>(&value.data);
    if (number == nullptr) invalid_type(value, "an unsigned integer");
    T out{};
    const char* end = number->text.data() + number->text.size();
    // from_chars takes no minus sign for an unsigned type and reports overflow, so for 16 bits
    // both `-1` and `70000` fail.
    const auto [ptr, ec] = std::from_chars(number->text.data(), end, out);
    // The whole token must be used up: `16.0` stops at the dot and is rejected rather than read as
    // 16.
    if (ec != std::errc() || ptr != end) {
        throw RonError(value.at, fmt::format("invalid unsigned integer `{}` (at most {})", number->text, std::numeric_limits<T>::max()));
    }
    return out;
}

float read_float(const Value& value) {
    const auto* number = std::get_if<ron::Number>(&value.data);
    if (number == nullptr) invalid_type(value, "a number");
    float out = 0.0f;
    const char* end = number->text.data() + number->text.size();
    // A token without a fraction is fine here, so `32` and `32.0` give the same value.
    const auto [ptr, ec] = std::from_chars(number->text.data(), end, out);
    if (ec != std::errc() || ptr != end) throw RonError(value.at, fmt::format("invalid number `{}`", number->text));
    return out;
}

// The reference points into the parsed tree and is valid only as long as the document is.
const std::string& read_string(const Value& value) {
    if (const auto* s = std::get_if<std::string>(&value.data)) return *s;
    invalid_type(value, "a string");
}

/// A payload-free variant of `names`, as its index.
template <std::size_t N>
std::size_t read_variant(const Value& value, const std::array<std::string_view, N>& names) {
    // Callers cast the returned index to their enum: `Linear` in kFilterNames gives 1. The
    // comparison is case sensitive.
    const auto* ident = std::get_if<ron::Identifier>(&value.data);
    if (ident == nullptr) invalid_type(value, "an identifier");
    for (std::size_t i = 0; i < N; ++i) {
        if (names[i] == ident->name) return i;
    }
    throw RonError(value.at, fmt::format("unknown variant `{}`, expected {}", ident->name,
                                         vorrik_utils::format::variant_list(std::span<const std::string_view>(names))));
}

/// `Name(x)` with one item.
const Value* payload(const Value& value, std::string_view name) {
    // Null means "not this variant" and lets the caller try another form, whereas the right name
    // with the wrong number of items throws: `Some(1, 2)` is an error, not a mismatch.
    const auto* tuple = std::get_if<ron::Tuple>(&value.data);
    // An unnamed tuple has no name to compare and so never matches.
    if (tuple == nullptr || tuple->name != name) return nullptr;
    if (tuple->items.size() != 1) {
        throw RonError(value.at, fmt::format("`{}` takes one value, found {}", name, tuple->items.size()));
    }
    return &tuple->items.front();
}

/// `None`, `Some(x)` or, with implicit some, x itself (null for none).
const Value* read_option(const Value& value, bool implicit_some) {
    // The explicit forms are tried first, so `None` and `Some(x)` keep their meaning when implicit
    // some is on; only what remains is taken as the bare value.
    if (const auto* ident = std::get_if<ron::Identifier>(&value.data); ident != nullptr && ident->name == "None") return nullptr;
    if (const Value* some = payload(value, "Some")) return some;
    if (implicit_some) return &value;
    invalid_type(value, "an option (`None` or `Some(...)`)");
}

/// The fields of one record, checked for duplicates and its name.
class Fields {
public:
    // Borrows the record, so the value must outlive this object. Keys that no reader asks for are
    // not reported.
    Fields(const Value& value, std::string_view name) : at_(value.at) {
        record_ = std::get_if<ron::Record>(&value.data);
        if (record_ == nullptr) invalid_type(value, fmt::format("the record `{}`", name));
        // The name is optional: `(rows: 2)` and `SkyboxGrid(rows: 2)` both pass for SkyboxGrid,
        // and only a different name is refused.
        if (record_->name && *record_->name != name) {
            throw RonError(value.at, fmt::format("expected the record `{}`, found `{}`", name, *record_->name));
        }
        for (std::size_t i = 0; i < record_->fields.size(); ++i) {
            // Each key is compared with those before it, so the error points at the repeated key
            // and not at its first use. The cost is quadratic in the number of fields.
            for (std::size_t j = 0; j < i; ++j) {
                if (record_->fields[j].key == record_->fields[i].key) {
                    throw RonError(record_->fields[i].key_at, fmt::format("duplicate field `{}`", record_->fields[i].key));
                }
            }
        }
    }

    /// Fails on the first of `keys` (in their order) that is missing.
    void require(std::initializer_list<std::string_view> keys) const {
        for (const std::string_view key : keys) {
            // A missing field has no position of its own, so the error points at the record.
            if (find(key) == nullptr) throw RonError(at_, fmt::format("missing field `{}`", key));
        }
    }

    const Value* find(std::string_view key) const {
        for (const ron::Field& field : record_->fields) {
            if (field.key == key) return field.value.get();
        }
        return nullptr;
    }

    // Dereferences without a check. The key must have been passed to require first, or a missing
    // field becomes a null dereference.
    const Value& get(std::string_view key) const { return *find(key); }

private:
    const ron::Record* record_;
    ron::Position at_;
};

ImageFormatSetting read_format(const Value& value) {
    // `Format(Png)` arrives as a tuple with one identifier, whose index 3 in kFormatNames is cast
    // to the format. The variants without a payload are plain identifiers and are handled below.
    if (const Value* format = payload(value, "Format")) return static_cast<ImageFormat>(read_variant(*format, kFormatNames));
    if (const auto* ident = std::get_if<ron::Identifier>(&value.data)) {
        if (ident->name == "FromExtension") return FromExtension{};
        if (ident->name == "Guess") return Guess{};
        throw RonError(value.at, fmt::format("unknown variant `{}`, expected one of `FromExtension`, `Format`, `Guess`", ident->name));
    }
    invalid_type(value, "an image format setting");
}

// Every field is optional: the descriptor starts with its default values, and only the fields
// present in the record overwrite them.
render::SamplerDescriptor read_descriptor(const Value& value, bool implicit_some) {
    const Fields fields(value, "ImageSamplerDescriptor");
    render::SamplerDescriptor out;
    const auto address = [&](std::string_view key, render::AddressMode& mode) {
        if (const Value* v = fields.find(key)) mode = static_cast<render::AddressMode>(read_variant(*v, kAddressNames));
    };
    const auto filter = [&](std::string_view key, render::FilterMode& mode) {
        if (const Value* v = fields.find(key)) mode = static_cast<render::FilterMode>(read_variant(*v, kFilterNames));
    };
    if (const Value* v = fields.find("label")) {
        // The label is checked to be a string but not kept; write_sampler puts None in its place.
        if (const Value* label = read_option(*v, implicit_some)) read_string(*label);
    }
    address("address_mode_u", out.address_mode_u);
    address("address_mode_v", out.address_mode_v);
    address("address_mode_w", out.address_mode_w);
    filter("mag_filter", out.mag_filter);
    filter("min_filter", out.min_filter);
    filter("mipmap_filter", out.mipmap_filter);
    if (const Value* v = fields.find("lod_min_clamp")) out.lod_min_clamp = read_float(*v);
    if (const Value* v = fields.find("lod_max_clamp")) out.lod_max_clamp = read_float(*v);
    if (const Value* v = fields.find("compare")) {
        const Value* compare = read_option(*v, implicit_some);
        // A missing field leaves the default alone, while an explicit `None` clears the setting.
        out.compare = compare ? std::optional(static_cast<render::CompareFunction>(read_variant(*compare, kCompareNames))) : std::nullopt;
    }
    // Read as 16 bits, so anything above 65535 is an error instead of being cut down.
    if (const Value* v = fields.find("anisotropy_clamp")) out.anisotropy_clamp = read_integer<std::uint16_t>(*v);
    if (const Value* v = fields.find("border_color")) {
        const Value* border = read_option(*v, implicit_some);
        out.border_color = border ? std::optional(static_cast<render::SamplerBorderColor>(read_variant(*border, kBorderNames))) : std::nullopt;
    }
    return out;
}

render::ImageSampler read_sampler(const Value& value, bool implicit_some) {
    if (const auto* ident = std::get_if<ron::Identifier>(&value.data)) {
        if (ident->name == "Default") return render::DefaultSampler{};
        throw RonError(value.at, fmt::format("unknown variant `{}`, expected `Default` or `Descriptor`", ident->name));
    }
    // The text needs two pairs of brackets, `Descriptor((...))`. With one pair the parser sees a
    // record named Descriptor, which payload does not match, and the value is refused.
    if (const Value* descriptor = payload(value, "Descriptor")) return read_descriptor(*descriptor, implicit_some);
    invalid_type(value, "an image sampler");
}

render::RenderAssetUsages read_asset_usage(const Value& value) {
    const auto* tuple = std::get_if<ron::Tuple>(&value.data);
    // The usage is written as a bracketed string, `("MAIN_WORLD | RENDER_WORLD")`, which the
    // parser delivers as an unnamed tuple of one item.
    if (tuple == nullptr || tuple->name || tuple->items.size() != 1) invalid_type(value, "a set of asset usages (\"MAIN_WORLD | RENDER_WORLD\")");
    const std::string& text = read_string(tuple->items.front());
    unsigned flags = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        // When no bar is left, find returns npos and min turns it into the text's length. The last
        // piece is then read and start moves past the end, which stops the loop. For `MAIN_WORLD |
        // RENDER_WORLD` the pieces are 0 to 11 and 12 to 25, giving flags 1 and 2, together 3.
        const std::size_t bar = std::min(text.find('|', start), text.size());
        std::string_view flag = std::string_view(text).substr(start, bar - start);
        while (!flag.empty() && flag.front() == ' ') flag.remove_prefix(1);
        while (!flag.empty() && flag.back() == ' ') flag.remove_suffix(1);
        if (flag == "MAIN_WORLD") {
            flags |= 1u;
        } else if (flag == "RENDER_WORLD") {
            flags |= 2u;
        } else if (!flag.empty()) {
            throw RonError(value.at, fmt::format("unknown asset usage `{}`, expected `MAIN_WORLD` or `RENDER_WORLD`", flag));
        }
        start = bar + 1;
    }
    if (flags == 0) throw RonError(value.at, "asset_usage names no world: the image would be kept nowhere");
    // The cast relies on bit 1 being the main world and bit 2 the render world, as write_meta does
    // too.
    return static_cast<render::RenderAssetUsages>(flags);
}

ImageArrayLayout read_array_layout(const Value& value) {
    const auto* record = std::get_if<ron::Record>(&value.data);
    // The record's name selects the variant, so here it is mandatory: an unnamed `(rows: 4)`
    // matches neither branch and ends in the type error.
    if (record != nullptr && record->name == "RowCount") {
        const Fields fields(value, "RowCount");
        fields.require({"rows"});
        return RowCount{read_integer<std::uint32_t>(fields.get("rows"))};
    }
    if (record != nullptr && record->name == "RowHeight") {
        const Fields fields(value, "RowHeight");
        fields.require({"pixels"});
        return RowHeight{read_integer<std::uint32_t>(fields.get("pixels"))};
    }
    invalid_type(value, "an array layout (`RowCount(rows: n)` or `RowHeight(pixels: n)`)");
}

ImageLoaderSettings read_image_settings(const Value& value, bool implicit_some) {
    const Fields fields(value, "ImageLoaderSettings");
    // Must come before the get calls below, which do not check for themselves. The two other
    // fields, texture_format and array_layout, may be absent.
    fields.require({"format", "is_srgb", "sampler", "asset_usage"});
    ImageLoaderSettings out;
    out.format = read_format(fields.get("format"));
    if (const Value* v = fields.find("texture_format")) {
        if (const Value* format = read_option(*v, implicit_some)) {
            const auto* ident = std::get_if<ron::Identifier>(&format->data);
            if (ident == nullptr) invalid_type(*format, "a texture format");
            // The format is kept as the name written in the file; it is not compared with a list
            // of known formats here.
            out.texture_format = ident->name;
        }
    }
    out.is_srgb = read_bool(fields.get("is_srgb"));
    out.sampler = read_sampler(fields.get("sampler"), implicit_some);
    out.asset_usage = read_asset_usage(fields.get("asset_usage"));
    if (const Value* v = fields.find("array_layout")) {
        if (const Value* layout = read_option(*v, implicit_some)) out.array_layout = read_array_layout(*layout);
    }
    return out;
}

SkyboxGrid read_grid(const Value& value) {
    const Fields fields(value, "SkyboxGrid");
    fields.require({"rows", "cols", "layout"});
    SkyboxGrid grid;
    grid.rows = read_integer<std::uint32_t>(fields.get("rows"));
    grid.cols = read_integer<std::uint32_t>(fields.get("cols"));
    const Value& layout = fields.get("layout");
    const auto* items = std::get_if<std::vector<Value>>(&layout.data);
    if (items == nullptr) invalid_type(layout, "a list of skybox layouts");
    // The cells keep the order of the list, and a name may occur more than once.
    for (const Value& item : *items) grid.layout.push_back(static_cast<SkyboxLayout>(read_variant(item, kLayoutNames)));
    return grid;
}

std::string write_sampler(const render::ImageSampler& sampler) {
    // The text has to be readable by read_sampler, so the field names and the double brackets of
    // `Descriptor((` match what is expected there.
    return std::visit(vorrik_utils::Overloaded{
                          [](const render::DefaultSampler&) { return std::string("Default"); },
                          [](const render::SamplerDescriptor& d) {
                              // Indexes the table without a bounds check, so the value must be one
                              // of the named enumerators.
                              const auto name = [](const auto& names, auto value) {
                                  return std::string(names[static_cast<std::size_t>(value)]);
                              };
                              // Spells out `Some(...)`, which read_option accepts whether or not
                              // implicit some is on.
                              const auto opt = [&](const auto& names, const auto& value) {
                                  return value ? "Some(" + name(names, *value) + ")" : std::string("None");
                              };
                              return fmt::format(
                                  "Descriptor((\n            label: None,\n            address_mode_u: {},\n            address_mode_v: {},\n"
                                  "            address_mode_w: {},\n            mag_filter: {},\n            min_filter: {},\n"
                                  "            mipmap_filter: {},\n            lod_min_clamp: {},\n            lod_max_clamp: {},\n"
                                  "            compare: {},\n            anisotropy_clamp: {},\n            border_color: {},\n        ))",
                                  name(kAddressNames, d.address_mode_u), name(kAddressNames, d.address_mode_v),
                                  name(kAddressNames, d.address_mode_w), name(kFilterNames, d.mag_filter),
                                  name(kFilterNames, d.min_filter), name(kFilterNames, d.mipmap_filter),
                                  vorrik_utils::format::debug_f32(d.lod_min_clamp), vorrik_utils::format::debug_f32(d.lod_max_clamp),
                                  opt(kCompareNames, d.compare), d.anisotropy_clamp, opt(kBorderNames, d.border_color));
                          },
                      },
                      sampler);
}

}  // namespace

WrappedImageLoaderSettings read_settings(const Value& value, bool implicit_some) {
    // The outermost settings record; the nested readers are called from here and get the same
    // implicit_some flag.
    const Fields fields(value, "WrappedImageLoaderSettings");
    fields.require({"image_settings", "gen_mipmaps", "enable_compression"});
    WrappedImageLoaderSettings out;
    out.image_settings = read_image_settings(fields.get("image_settings"), implicit_some);
    out.gen_mipmaps = read_bool(fields.get("gen_mipmaps"));
    out.enable_compression = read_bool(fields.get("enable_compression"));
    if (const Value* v = fields.find("extract_skybox")) {
        // A missing extract_skybox and an explicit `None` have the same result: no grid is set.
        if (const Value* grid = read_option(*v, implicit_some)) out.extract_skybox = read_grid(*grid);
    }
    return out;
}

WrappedImageLoaderSettings read_meta(std::string_view text) {
    // The document must stay alive until the end of this function, because the field readers hold
    // pointers and references into it. The returned settings own their data.
    const ron::Document doc = ron::parse(text);
    const Fields meta(doc.value, "AssetMeta");
    meta.require({"meta_format_version", "asset"});
    const Value& version = meta.get("meta_format_version");
    // The version is compared before the asset is looked at, so a file of another version is
    // reported as such and not by some field that happens to differ.
    if (read_string(version) != kMetaFormatVersion) {
        throw RonError(version.at, fmt::format("meta format version {} is not {}", vorrik_utils::format::quoted(read_string(version)),
                                               vorrik_utils::format::quoted(kMetaFormatVersion)));
    }
    const Value& asset = meta.get("asset");
    const auto* load = std::get_if<ron::Record>(&asset.data);
    // Fields would accept an unnamed record, so the name is demanded here: the asset has to be
    // written as `Load(...)`.
    if (load == nullptr || load->name != "Load") invalid_type(asset, "`Load(loader: ..., settings: ...)`");
    const Fields fields(asset, "Load");
    fields.require({"loader", "settings"});
    const Value& loader = fields.get("loader");
    // The loader path has to match exactly, and is checked before the settings are read because
    // their shape belongs to that loader.
    if (read_string(loader) != kMipTextureLoaderPath) {
        throw RonError(loader.at, fmt::format("the meta file names the loader {}, not {}", vorrik_utils::format::quoted(read_string(loader)),
                                              vorrik_utils::format::quoted(kMipTextureLoaderPath)));
    }
    return read_settings(fields.get("settings"), doc.implicit_some);
}

// Writes a complete document that read_meta can take in again. It carries no `enable` attribute,
// so options are always written as `None` or `Some(...)`.
std::string write_meta(const WrappedImageLoaderSettings& settings) {
    const ImageLoaderSettings& image = settings.image_settings;
    const std::string format = std::visit(vorrik_utils::Overloaded{
                                              [](const FromExtension&) { return std::string("FromExtension"); },
                                              [](ImageFormat f) { return fmt::format("Format({})", image_format_name(f)); },
                                              [](const Guess&) { return std::string("Guess"); },
                                          },
                                          image.format);
    const unsigned usage = static_cast<unsigned>(image.asset_usage);
    // 3 is both bits and 1 the main world alone. Settings that came from read_asset_usage have at
    // least one bit set, so for them the remaining case is 2.
    const std::string usages = usage == 3 ? "MAIN_WORLD | RENDER_WORLD" : usage == 1 ? "MAIN_WORLD" : "RENDER_WORLD";
    // The variant is tested for RowCount only; the other branch calls get for RowHeight, which
    // would throw if a third alternative were ever added and set.
    const std::string layout = !image.array_layout ? std::string("None")
                               : std::holds_alternative<RowCount>(*image.array_layout)
                                   ? fmt::format("Some(RowCount(rows: {}))", std::get<RowCount>(*image.array_layout).rows)
                                   : fmt::format("Some(RowHeight(pixels: {}))", std::get<RowHeight>(*image.array_layout).pixels);
    std::string grid = "None";
    if (settings.extract_skybox) {
        // The inner brackets hold an unnamed record, which read_grid accepts; the outer pair
        // belongs to `Some`.
        grid = fmt::format("Some((\n                rows: {},\n                cols: {},\n                layout: {},\n            ))",
                           settings.extract_skybox->rows, settings.extract_skybox->cols,
                           vorrik_utils::format::list(settings.extract_skybox->layout,
                                                      [](SkyboxLayout l) { return std::string(kLayoutNames[static_cast<std::size_t>(l)]); }));
    }
    // The arguments must stay in the order of the placeholders, since they are matched by
    // position. Booleans print as true and false, just as the parser reads them, and
    // texture_format goes out without quotes because it is read back as an identifier.
    return fmt::format(
        "(\n    meta_format_version: \"{}\",\n    asset: Load(\n        loader: \"{}\",\n        settings: (\n"
        "            image_settings: (\n                format: {},\n                texture_format: {},\n"
        "                is_srgb: {},\n                sampler: {},\n                asset_usage: (\"{}\"),\n"
        "                array_layout: {},\n            ),\n            gen_mipmaps: {},\n            enable_compression: {},\n"
        "            extract_skybox: {},\n        ),\n    ),\n)\n",
        kMetaFormatVersion, kMipTextureLoaderPath, format, image.texture_format ? "Some(" + *image.texture_format + ")" : "None",
        image.is_srgb, write_sampler(image.sampler), usages, layout, settings.gen_mipmaps, settings.enable_compression, grid);
}

}  // namespace render_toolkit::io::texture
