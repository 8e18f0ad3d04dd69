#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace usd_reader {

/// Kinds of composition errors, in the reader's order. This reader produces
/// the sublayer, layer, prim-path, default-prim, cycle, external-target and
/// property-type kinds; the others exist for callers that name them.
enum class CompositionErrorKind : std::uint8_t {
    ArcCycle, UnresolvedLayer, MalformedLayer, MutedAssetPath, InvalidPrimPath, UnresolvedPrimPath,
    MissingDefaultPrim, InvalidDefaultPrim, InvalidExpression, ProhibitedRelocationSource,
    InvalidExternalTargetPath, InvalidInstanceTargetPath, InconsistentPropertyType, OpinionAtRelocationSource,
    UnresolvedSublayer, MalformedSublayer, SublayerCycle, SameTargetRelocations, ConflictingRelocation,
    InvalidRelocate,
};

std::string_view kind_name(CompositionErrorKind kind);

/// A composition problem that does not stop the stage from opening.
struct CompositionError {
    CompositionErrorKind kind;
    std::string layer;    // identifier of the layer where the failing opinion is authored
    std::string prim;     // path of the prim being composed ("/" for sublayers)
    std::string subject;  // the asset, path or property concerned
    std::string reason;   // what went wrong with it, in words

    /// One line naming the problem, the layer and the prim.
    std::string message() const;
    /// Every field, for logs.
    std::string debug() const;
};

}  // namespace usd_reader
