/*
 * Collects authored attributes reported as unsupported, each stored as prim path, schema name and
 * attribute name. record_authored_attributes checks a list of names on one prim and passes the
 * authored ones to the context, which appends them in call order and keeps repeats.
 */
#include "tarquen_usd_scene/schema/read_context.hpp"

#include "tarquen_usd_scene/schema/attribute.hpp"

namespace tarquen_usd_scene {

void UsdSchemaReadContext::record_unsupported_authored_attr(const PrimRef& prim, std::string_view schema,
                                                            std::string_view attribute) {
    entries_.push_back({prim.path(), std::string(schema), std::string(attribute)});
}

// Moves the name into the entry, so a temporary string needs no second copy.
void UsdSchemaReadContext::record_unsupported_authored_attr(const PrimRef& prim, std::string_view schema,
                                                            std::string&& attribute) {
    entries_.push_back({prim.path(), std::string(schema), std::move(attribute)});
}

void record_authored_attributes(const UsdStage& stage, const PrimRef& prim, std::string_view schema,
                                std::span<const std::string_view> attributes, UsdSchemaReadContext& context) {
    for (const auto name : attributes) {
        const auto attribute = stage.attribute(prim, name);
        if (attribute_is_authored(attribute)) context.record_unsupported_authored_attr(prim, schema, attribute_name(attribute));
    }
}

}  // namespace tarquen_usd_scene
