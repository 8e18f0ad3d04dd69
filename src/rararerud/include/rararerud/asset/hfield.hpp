#pragma once

// Height-field assets of a scene turned into the model's height fields:
// files (PNG red channel or the binary row/column/float layout) or in-memory
// samples, each normalised to [0, height_scale].

#include "rararerud/asset/bufs.hpp"

#include <rararerud_core/model/hfield.hpp>
#include <tarquen_scene_descriptor/assets/hfield.hpp>

#include <filesystem>
#include <map>
#include <span>
#include <string>

namespace rararerud::asset {

using HFieldMap = std::map<std::string, rararerud_core::model::hfield::HField>;

struct HFieldSetLoader {
    std::filesystem::path base_dir;
    std::map<std::string, tarquen_scene_descriptor::assets::HFieldSource> hfields;

    /// Reads every file source from disk, then `load_from_bufs`. Throws `LoadError`.
    HFieldMap load_hfields() &&;
    /// Builds every height field, taking file contents out of `bufs`.
    /// Throws `LoadError` for the first one that fails.
    HFieldMap load_from_bufs(BufMap& bufs) &&;
};

/// Samples of the binary layout: i32 rows, i32 columns, then rows × columns
/// f32, all little-endian; the file must hold exactly that. `path` names the
/// file in messages.
struct HFieldSamples {
    std::uint64_t nrow = 0;
    std::uint64_t ncol = 0;
    std::vector<float> samples;
};
HFieldSamples decode_binary_hfield(std::span<const std::uint8_t> bytes, const std::filesystem::path& path);
/// Samples of one PNG height field: 8192 × 8192.
inline constexpr std::uint64_t kMaxHFieldSamples = std::uint64_t{1} << 26;
/// The red channel in [0, 1], bottom image row first. An image of more than
/// `kMaxHFieldSamples` pixels is refused (`LoadError`, `Parse`) from its
/// header, naming its size and the bound, before the codec reads the rest;
/// a file the codec refuses gives the codec's reason.
HFieldSamples decode_png_hfield(std::span<const std::uint8_t> bytes);

}  // namespace rararerud::asset
