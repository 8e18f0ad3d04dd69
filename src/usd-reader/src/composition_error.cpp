/*
 * Turns a composition error into text in two forms. A switch picks a short phrase for the one-line
 * message, while a table of names supplies the label for the debug form, which also prints the
 * layer, prim, subject and reason in quotes.
 */
#include "usd_reader/composition_error.hpp"

#include "vorrik_utils/format.hpp"

#include <array>
#include <fmt/format.h>

namespace usd_reader {
namespace {

// Looked up by the numeric value of the kind, so the order must follow the enumerators of
// CompositionErrorKind. A kind inserted in the middle without its name here shifts the labels
// after it.
constexpr std::array<std::string_view, 20> names = {
    "ArcCycle", "UnresolvedLayer", "MalformedLayer", "MutedAssetPath", "InvalidPrimPath", "UnresolvedPrimPath",
    "MissingDefaultPrim", "InvalidDefaultPrim", "InvalidExpression", "ProhibitedRelocationSource",
    "InvalidExternalTargetPath", "InvalidInstanceTargetPath", "InconsistentPropertyType",
    "OpinionAtRelocationSource", "UnresolvedSublayer", "MalformedSublayer", "SublayerCycle",
    "SameTargetRelocations", "ConflictingRelocation", "InvalidRelocate",
};

std::string_view summary(CompositionErrorKind kind) {
    using K = CompositionErrorKind;
    switch (kind) {
    case K::ArcCycle: return "composition arc forms a cycle";
    case K::UnresolvedLayer: return "could not open layer";
    case K::MalformedLayer: return "could not parse layer";
    case K::InvalidPrimPath: return "invalid prim path";
    case K::UnresolvedPrimPath: return "prim path not found";
    case K::MissingDefaultPrim: return "target layer has no defaultPrim";
    case K::InvalidDefaultPrim: return "invalid defaultPrim";
    case K::InvalidExternalTargetPath: return "target path points outside the referenced prim";
    case K::InconsistentPropertyType: return "property declared with different types";
    case K::UnresolvedSublayer: return "could not open sublayer";
    case K::MalformedSublayer: return "could not parse sublayer";
    case K::SublayerCycle: return "sublayer forms a cycle";
    // Kinds without a case of their own, such as MutedAssetPath, get this general text.
    default: return "composition error";
    }
}

}  // namespace

std::string_view kind_name(CompositionErrorKind kind) { return names[static_cast<std::size_t>(kind)]; }

// The reason adds its parentheses only when it isn't empty: UnresolvedLayer with subject a.usd,
// reason denied, prim /A and layer b.usd gives "could not open layer a.usd (denied): prim </A> in
// b.usd".
std::string CompositionError::message() const {
    return fmt::format("{} {}{}: prim <{}> in {}", summary(kind), subject, reason.empty() ? "" : " (" + reason + ")",
                       prim, layer);
}

std::string CompositionError::debug() const {
    using vorrik_utils::format::quoted;
    return fmt::format("{} {{ layer: {}, prim: {}, subject: {}, reason: {} }}", kind_name(kind), quoted(layer),
                       quoted(prim), quoted(subject), quoted(reason));
}

}  // namespace usd_reader
