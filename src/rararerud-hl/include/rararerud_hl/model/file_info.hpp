#pragma once

// Where a compiled scene came from.

#include "rararerud_hl/type_names.hpp"

#include <filesystem>

namespace rararerud_hl::model {

struct FileInfo {
    static constexpr std::string_view kTypeName = type_names::kFileInfo;

    std::filesystem::path source_path;
};

}  // namespace rararerud_hl::model
