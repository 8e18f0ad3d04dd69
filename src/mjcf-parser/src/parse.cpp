#include "mjcf/parse.hpp"

#include "mjcf/de_wrap/de.hpp"
#include "mjcf/error.hpp"
#include "mjcf/pre_parse.hpp"

#include <vorrik_log/facade/dispatch.hpp>
#include <vorrik_log/facade/event.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <string_view>

namespace mjcf {
namespace {

// What an ignored `<option integrator>` leaves the model with: its
// trajectories are not those of the integrator the file names.
constexpr std::string_view kIntegratorNote =
    "\nintegrator: the model steps with the semi-implicit Euler integrator whatever the file names, so the "
    "trajectories of an RK4 or implicit integrator differ from its own";

bool ignores_integrator(const std::vector<de_wrap::Ignored>& ignored) {
    return std::any_of(ignored.begin(), ignored.end(),
                       [](const de_wrap::Ignored& entry) { return entry.path_text == "option@integrator"; });
}

// The one warning of a parse. Emitted through the front end's dispatch with
// this file and line, so that the report is rendered only when a subscriber
// lets the warning through.
void warn_ignored(const std::vector<de_wrap::Ignored>& ignored) {
    const vorrik_log::facade::Metadata metadata{
        .level = vorrik_log::facade::Level::warn,
        .target = "mjcf_parser",
        .name = "event",
        .module_path = std::nullopt,
        .file = __FILE__,
        .line = __LINE__,
    };
    const de_wrap::IgnoredDisplay display{ignored};
    const std::string_view note = ignores_integrator(ignored) ? kIntegratorNote : std::string_view{};
    const auto stored = fmt::make_format_args(display, note);
    const vorrik_log::facade::Field fields[] = {
        {"message", vorrik_log::facade::Message{"These fields are not support yet, will be ignored:\n{}{}", stored}}};
    vorrik_log::facade::global_default().emit(vorrik_log::facade::Event{metadata, fields});
}

}  // namespace

Mujoco from_buf_async(std::string_view bytes, const std::optional<std::filesystem::path>& source_path,
                      const common_compiler::AsyncLoad2Buf& source, common_compiler::CycleIncludeChecker* guard) {
    const std::string expanded = pre_parse::extend_include_and_info(bytes, source_path, source, guard);
    return parse_extended_buf(expanded);
}

Mujoco parse_extended_buf(std::string_view bytes) {
    auto result = de_wrap::deserialize(bytes);
    if (auto* error = std::get_if<de_wrap::Error>(&result)) throw ParseError::xml(error->text());
    auto& [model, ignored] = std::get<de_wrap::Deserialized<Mujoco>>(result);
    if (!ignored.empty()) warn_ignored(ignored);
    for (const DefaultClass& top : model.default_) top.validate();
    std::vector<DefaultClass> classes = std::move(model.default_);
    model.default_.clear();
    const DefaultMap defaults(std::move(classes));
    model.apply_default(defaults);
    model.validate();
    return std::move(model);
}

}  // namespace mjcf
