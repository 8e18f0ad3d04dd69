#pragma once

// The read context: attributes authored on a prim that the system does not
// support, noted by the schema readers in the order they meet them so that
// the conversion can warn about each.

#include "tarquen_usd_scene/prim.hpp"
#include "tarquen_usd_scene/stage.hpp"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarquen_usd_scene {

/// One authored attribute that the conversion ignores, for a warning.
struct UsdUnsupportedAuthoredAttr {
    std::string prim_path;
    /// The schema the attribute belongs to, as the warning names it.
    std::string schema;
    /// The attribute's name, namespace included ("physics:velocity").
    std::string attribute;
    bool operator==(const UsdUnsupportedAuthoredAttr&) const = default;
};

/// Collects the unsupported authored attributes met during one read.
class UsdSchemaReadContext {
public:
    /// Appends one entry; no duplicate check, order kept.
    void record_unsupported_authored_attr(const PrimRef& prim, std::string_view schema, std::string_view attribute);
    void record_unsupported_authored_attr(const PrimRef& prim, std::string_view schema, std::string&& attribute);

    /// In the order the readers recorded them.
    const std::vector<UsdUnsupportedAuthoredAttr>& entries() const { return entries_; }
    bool operator==(const UsdSchemaReadContext&) const = default;

private:
    std::vector<UsdUnsupportedAuthoredAttr> entries_;
};

/// Records each of the named attributes of `schema` that is authored on the
/// prim, in the order given.
void record_authored_attributes(const UsdStage& stage, const PrimRef& prim, std::string_view schema,
                                std::span<const std::string_view> attributes, UsdSchemaReadContext& context);

}  // namespace tarquen_usd_scene
