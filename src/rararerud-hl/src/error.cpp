/*
 * Gives compile errors their text. The error keeps the typed case next to the message, so a
 * handler can inspect the case while a log prints the sentence. A helper quotes optional names,
 * and another throws an invalid-input error from a plain message.
 */
#include "rararerud_hl/error.hpp"
#include "rararerud_hl/refuse.hpp"

#include <vorrik_utils/format.hpp>

#include <fmt/format.h>

#include <type_traits>
#include <utility>

namespace rararerud_hl::error {

namespace {

namespace vf = vorrik_utils::format;
using Error = CompileError;

std::string display(const Error::Case& value) {
    // The branch is picked at compile time for each alternative, so every branch may use fields
    // that only its own type has.
    return std::visit(
        [](const auto& e) -> std::string {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, Error::AssetLoading>) {
                return fmt::format("Asset loading failed: {}", e.message);
            } else if constexpr (std::is_same_v<E, Error::MissingDependency>) {
                return fmt::format("Missing required dependency: {}", e.type_name);
            } else if constexpr (std::is_same_v<E, Error::MeshNotFound>) {
                return fmt::format("Mesh not found in assets: {}", e.path);
            } else if constexpr (std::is_same_v<E, Error::EmptyMesh>) {
                return fmt::format("Mesh has no vertices, cannot compute primitive shape: {}", e.mesh);
            } else if constexpr (std::is_same_v<E, Error::MeshCooking>) {
                return fmt::format("Mesh cooking failed: {}", e.message);
            } else if constexpr (std::is_same_v<E, Error::UnsupportedPrimitive>) {
                return fmt::format("Unsupported primitive shape type: {}", e.shape);
            } else if constexpr (std::is_same_v<E, Error::InvalidSensor>) {
                return fmt::format("Invalid sensor configuration: {}", e.message);
            } else if constexpr (std::is_same_v<E, Error::NonPositiveMass>) {
                return fmt::format("Dynamic link {} must have positive mass, got {}", quoted_name(e.link),
                                   vf::display_f32(e.mass));
            } else if constexpr (std::is_same_v<E, Error::InvalidInertia>) {
                // When the fault lies in one geometry, the message names both it and its link;
                // otherwise only the link is named.
                if (e.geometry) {
                    return fmt::format("Invalid inertia for Geometry index {} ({}) on Link at link index {} ({}): {}",
                                       e.geometry->index, quoted_name(e.geometry->name), e.link_index,
                                       quoted_name(e.link), e.reason);
                }
                return fmt::format("Invalid inertia for Link at link index {} ({}): {}", e.link_index,
                                   quoted_name(e.link), e.reason);
            } else {
                // The final branch is reserved for InvalidInput. A new alternative without a
                // branch of its own stops the build here instead of being printed as if it were
                // this one.
                static_assert(std::is_same_v<E, Error::InvalidInput>);
                return e.message;
            }
        },
        value);
}

}  // namespace

// The base class is initialised before the member, so the message is made while the value is still
// whole, and only then is the value moved.
CompileError::CompileError(Case value) : Error(display(value)), value_(std::move(value)) {}

// A missing name becomes a quoted <unnamed>, so messages that also print an index stay useful for
// links and geometries without names.
std::string quoted_name(const std::optional<std::string>& name) {
    return vf::quoted(name ? std::string_view(*name) : std::string_view("<unnamed>"));
}

}  // namespace rararerud_hl::error

namespace rararerud_hl::error {

// Never returns normally; the message is passed on without a prefix, as InvalidInput is printed as
// it stands.
void refuse(std::string message) { throw CompileError(CompileError::InvalidInput{std::move(message)}); }

}  // namespace rararerud_hl::error
