/*
 * Gathers what a conversion could not carry over and writes it to the log in condensed form. Each
 * unsupported item is counted twice over, by feature name for the warning and by feature with
 * location for the debug text. Entries from schema readers go through a set first, so that reading
 * the same prim again does not raise the counts. Composition diagnostics of the stage take a
 * separate path and are logged straight from the list passed in.
 */
#include "usd2tsd/diagnostic.hpp"

#include <fmt/format.h>
#include <vorrik_log/log.hpp>

namespace usd2tsd::diagnostic {

namespace {
constexpr std::string_view kTarget = "usd2tsd::diagnostic";
}

// Returns nothing when no feature was recorded, which lets emit_logs skip the warning altogether.
std::optional<std::string> UnsupportedFeatureDiagnostics::warning_message() const {
    if (features.empty()) return std::nullopt;
    std::uint64_t total = 0;
    std::vector<std::string> lines;
    for (const auto& [feature, count] : features) {
        total += count;
        lines.push_back(fmt::format("  - unsupported {}={}", feature, count));
    }
    return fmt::format("unsupported USD features ignored: total={}\n{}", total, fmt::join(lines, "\n"));
}

std::optional<std::string> UnsupportedFeatureDiagnostics::detail_message() const {
    if (details.empty()) return std::nullopt;
    std::vector<std::string> lines;
    // Only repeats carry a count: a detail recorded once is printed bare, one recorded twice ends
    // in " (x2)".
    for (const auto& [detail, count] : details)
        lines.push_back(fmt::format("  - unsupported {}{}", detail, count >= 2 ? fmt::format(" (x{})", count) : ""));
    return fmt::format("unsupported USD feature details:\n{}", fmt::join(lines, "\n"));
}

void ConverterDiagnostics::record_unsupported_path(std::string_view file_path, std::string_view prim_path,
                                                   std::string_view feature, std::optional<std::string_view> message) {
    const std::string location = fmt::format("{}#{}", file_path, prim_path);
    // The feature key has no path in it, so the same feature on ten prims is one warning line with
    // the count 10, while the details keep ten lines.
    ++unsupported_.features[std::string(feature)];
    const std::string detail = message ? fmt::format("{} in {}, {}", feature, location, *message)
                                       : fmt::format("{} in {}", feature, location);
    ++unsupported_.details[detail];
}

void ConverterDiagnostics::record_schema_context(std::string_view file_path,
                                                 const tarquen_usd_scene::UsdSchemaReadContext& context) {
    for (const auto& entry : context.entries()) {
        // The schema is part of the key, so one attribute reported by two schemas of a prim counts
        // twice, but the same report repeated counts once.
        const bool inserted =
            schema_contexts_.emplace(std::string(file_path), entry.prim_path, entry.schema, entry.attribute).second;
        if (inserted) record_unsupported_path(file_path, entry.prim_path, entry.attribute);
    }
}

void ConverterDiagnostics::emit_logs() const {
    if (auto warning = unsupported_.warning_message()) vorrik_log::warn(kTarget, "{}", *warning);
    if (auto detail = unsupported_.detail_message()) vorrik_log::debug(kTarget, "{}", *detail);
}

}  // namespace usd2tsd::diagnostic

namespace usd2tsd {

void emit_composition_diagnostics(std::string_view file_path,
                                  const std::vector<tarquen_usd_scene::UsdDiagnostic>& diagnostics) {
    if (diagnostics.empty()) return;
    // An ordered map gives the kinds a fixed alphabetical order in the warning, whatever order
    // they were reported in.
    std::map<std::string, std::uint64_t> per_kind;
    for (const auto& diagnostic : diagnostics) ++per_kind[diagnostic.code];
    std::vector<std::string> lines;
    for (const auto& [kind, count] : per_kind) lines.push_back(fmt::format("  - {}={}", kind, count));
    vorrik_log::warn("usd2tsd", "USD composition diagnostics reported for `{}`: total={}\n{}", file_path,
                     diagnostics.size(), fmt::join(lines, "\n"));
    // The warning above holds only totals; the single messages follow at debug level, in reported
    // order.
    for (const auto& diagnostic : diagnostics) {
        if (diagnostic.detail.empty())
            vorrik_log::debug("usd2tsd", "USD composition diagnostic for `{}`: kind={}, message={}", file_path,
                              diagnostic.code, diagnostic.message);
        else
            vorrik_log::debug("usd2tsd", "USD composition diagnostic for `{}`: kind={}, message={}, detail={}",
                              file_path, diagnostic.code, diagnostic.message, diagnostic.detail);
    }
}

}  // namespace usd2tsd
