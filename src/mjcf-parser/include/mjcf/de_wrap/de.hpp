#pragma once

// The path-tracked read of a whole expanded document into its root record.

#include "mjcf/de_wrap/reader.hpp"
#include "mjcf/de_wrap/record_reads.hpp"
#include "mjcf/model/mujoco.hpp"

#include <pugixml.hpp>

#include <string_view>
#include <variant>
#include <vector>

namespace mjcf::de_wrap {

template <class R>
struct Deserialized {
    R model;
    /// Filtered as `Track::ignored` says.
    std::vector<Ignored> ignored;
};

/// The parsed document, or the failure that ends its read.
std::variant<pugi::xml_node, Error> parse_document(pugi::xml_document& parsed, std::string_view document);

/// The root element read as R, or the first failure.
template <Record R>
std::variant<Deserialized<R>, Error> read_document(std::string_view document) {
    pugi::xml_document parsed;
    auto root = parse_document(parsed, document);
    if (auto* error = std::get_if<Error>(&root)) return std::move(*error);
    Track track;
    Reader reader(track, document);
    try {
        R model = reader.read_record<R>(std::get<pugi::xml_node>(root));
        return Deserialized<R>{std::move(model), std::move(track).ignored()};
    } catch (Failure& failure) {
        return Error{track.error_path.value_or(Path{}), track.location, std::move(failure.message)};
    }
}

// Instantiated once, in the library: the read of a whole document is the
// costliest template of the parser to compile.
extern template std::variant<Deserialized<Mujoco>, Error> read_document<Mujoco>(std::string_view document);

/// The root element read as `Mujoco`.
std::variant<Deserialized<Mujoco>, Error> deserialize(std::string_view document);

}  // namespace mjcf::de_wrap
