/*
 * Prints asset ids as text, whether they hold an index with its generation or a `Uuid`.
 */
#include <render_platform/app/asset_id.hpp>

#include <fmt/format.h>

namespace render_platform::app {

std::string Uuid::to_string() const {
    // `high` gives the first three groups, `low` the last two: a `high` of 0x0123456789abcdef
    // starts the text "01234567-89ab-cdef-".
    return fmt::format("{:08x}-{:04x}-{:04x}-{:04x}-{:012x}", high >> 32, (high >> 16) & 0xffff, high & 0xffff, low >> 48,
                       low & 0xffffffffffffULL);
}

std::string debug_string(const AssetIdValue& value) {
    if (const auto* index = std::get_if<AssetIndex>(&value)) {
        return fmt::format("AssetIndex {{ index: {}, generation: {} }}", index->index, index->generation);
    }
    return fmt::format("Uuid({})", std::get<Uuid>(value).to_string());
}

}  // namespace render_platform::app
