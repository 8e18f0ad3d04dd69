/*
 * Checks a height field given inline and resolves its name. When a file is set, none of the inline
 * rules apply.
 */
#include "mjcf/model/asset/hfield.hpp"

#include "mjcf/error.hpp"
#include "mjcf/file_name.hpp"

#include <fmt/format.h>

namespace mjcf {

std::string HField::name_or_stem() const { return mjcf::name_or_stem(name, file); }

void HField::validate() const {
    if (file) return;
    auto fail = [&](std::string message) { throw ParseError::invalid_model(std::move(message)); };
    if (name_or_stem().empty()) fail(fmt::format("name or file should be set, {}", info));
    // fail() always throws, so the counts and elevation are known to be set where they are
    // dereferenced below.
    if (!ncol) fail(fmt::format("ncol should be set when file is not set, {}", info));
    if (!nrow) fail(fmt::format("nrow should be set when file is not set, {}", info));
    if (!elevation) fail(fmt::format("elevation should be set when file is not set, {}", info));
    // Exact in 64 bits: two 32-bit counts cannot wrap around.
    const std::uint64_t cells = std::uint64_t{*ncol} * std::uint64_t{*nrow};
    // One value per cell: an ncol of 3 and an nrow of 2 need exactly 6.
    if (elevation->size() != cells)
        fail(fmt::format("elevation size:{} should match num of col*row:{}, {}", elevation->size(), cells, info));
}

void HField::set_file(const std::filesystem::path& path) { file = path.native(); }

}  // namespace mjcf
