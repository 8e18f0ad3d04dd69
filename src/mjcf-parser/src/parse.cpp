#include "mjcf/parse.hpp"

#include "mjcf/de_wrap/de.hpp"
#include "mjcf/error.hpp"
#include "mjcf/pre_parse.hpp"

#include <vorrik_log/log.hpp>

namespace mjcf {

Mujoco from_buf_async(std::string_view bytes, const std::optional<std::filesystem::path>& source_path,
                      const common_compiler::AsyncLoad2Buf& source, common_compiler::CycleIncludeChecker* guard) {
    const std::string expanded = pre_parse::extend_include_and_info(bytes, source_path, source, guard);
    return parse_extended_buf(expanded);
}

Mujoco parse_extended_buf(std::string_view bytes) {
    auto result = de_wrap::deserialize(bytes);
    if (auto* error = std::get_if<de_wrap::Error>(&result)) throw ParseError::xml(error->text());
    auto& [model, ignored] = std::get<de_wrap::Deserialized<Mujoco>>(result);
    if (!ignored.empty())
        vorrik_log::warn("mjcf_parser", "These fields are not support yet, will be ignored:\n{}",
                         de_wrap::IgnoredDisplay{ignored});
    return std::move(model);
}

}  // namespace mjcf
