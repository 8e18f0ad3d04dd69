#pragma once

#include <vorrik_log/config.hpp>
#include <vorrik_log/facade/filter.hpp>

#include <vorrik_utils/error.hpp>

#include <string_view>

namespace vorrik_log::filter {

/// Levels for the targets of the libraries under the renderer: the GPU
/// layer, its shader translator and the window event loop.
inline constexpr std::string_view builtin_directives =
    "vulkan=error,shaderc=warn,event_loop::logic=error,event_loop::source=debug";

/// The process filter could not be built.
class BuildError : public vorrik_utils::Error {
public:
    using vorrik_utils::Error::Error;
};

/// The base level, then the built-in directives, then the configured ones:
/// a later directive for the same target and fields replaces an earlier one,
/// so configured directives override built-in ones and a configured bare
/// level overrides the base level. Throws `BuildError`.
facade::Filter build_filter(const config::FilterConfig& config, facade::Level level,
                            std::string_view builtin = builtin_directives);

}  // namespace vorrik_log::filter
