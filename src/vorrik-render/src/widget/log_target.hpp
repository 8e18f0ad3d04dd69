/*
 * Log target shared by the widget sources.
 */
#pragma once

#include <string_view>

namespace vorrik_render::widget {

inline constexpr std::string_view kLogTarget = "vorrik_render::widget";

}  // namespace vorrik_render::widget
