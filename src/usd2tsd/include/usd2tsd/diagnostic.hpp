#pragma once

// Authored content the conversion skips, counted per feature and per
// detail line and logged once at the end of a conversion; and the stage's
// own composition diagnostics, logged by the loaders.

#include "tarquen_usd_scene/diagnostic.hpp"
#include "tarquen_usd_scene/schema/read_context.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace usd2tsd::diagnostic {

struct UnsupportedFeatureDiagnostics {
    std::map<std::string, std::uint64_t> features;
    std::map<std::string, std::uint64_t> details;

    std::optional<std::string> warning_message() const;
    std::optional<std::string> detail_message() const;
};

class ConverterDiagnostics {
public:
    void record_unsupported_path(std::string_view file_path, std::string_view prim_path, std::string_view feature,
                                 std::optional<std::string_view> message = std::nullopt);
    /// Each (file, prim, schema, attribute) counts once per conversion.
    void record_schema_context(std::string_view file_path, const tarquen_usd_scene::UsdSchemaReadContext& context);
    void emit_logs() const;

    const UnsupportedFeatureDiagnostics& unsupported() const { return unsupported_; }

private:
    UnsupportedFeatureDiagnostics unsupported_;
    std::set<std::tuple<std::string, std::string, std::string, std::string>> schema_contexts_;
};

}  // namespace usd2tsd::diagnostic

namespace usd2tsd {

void emit_composition_diagnostics(std::string_view file_path,
                                  const std::vector<tarquen_usd_scene::UsdDiagnostic>& diagnostics);

}  // namespace usd2tsd
