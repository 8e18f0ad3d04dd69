/*
 * Resolves visibility and purpose by climbing from a prim through its ancestors, stopping before
 * the root "/".
 */
#include "usd_reader/imaging.hpp"


#include "usd_reader/path.hpp"

namespace usd_reader {
namespace {

// The text of a token or string attribute, or none.
std::optional<std::string> text_value(const Stage& stage, std::string_view prim, std::string_view name) {
    return token_or_string(stage.attribute_value(path::append_property(prim, name)));
}

}  // namespace

std::string computed_visibility(const Stage& stage, std::string_view prim) {
    // Any invisible ancestor wins: /A/B is invisible if /A is, whatever /A/B itself says.
    for (std::optional<std::string> p{std::string(prim)}; p && *p != "/"; p = path::parent(*p))
        if (text_value(stage, *p, "visibility") == "invisible") return "invisible";
    return "inherited";
}

std::string computed_purpose(const Stage& stage, std::string_view prim) {
    for (std::optional<std::string> p{std::string(prim)}; p && *p != "/"; p = path::parent(*p)) {
        // The nearest prim with a value decides. An unknown purpose gives "default" and ends the
        // climb too.
        if (const auto purpose = text_value(stage, *p, "purpose")) {
            if (*purpose == "render" || *purpose == "proxy" || *purpose == "guide") return *purpose;
            return "default";
        }
    }
    return "default";
}

}  // namespace usd_reader
