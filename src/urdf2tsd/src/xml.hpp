#pragma once

// XML documents of the URDF road (robots and package manifests): read with
// document type declarations refused, so no entity or external reference
// reaches the reader.

#include <pugixml.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace urdf2tsd::xml {

/// Loads the text into `document`; empty, or the reader's error text.
std::optional<std::string> load(pugi::xml_document& document, std::string_view text);

}  // namespace urdf2tsd::xml
