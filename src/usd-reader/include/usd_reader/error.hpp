#pragma once

#include "vorrik_utils/error.hpp"

#include <cstddef>
#include <string>

namespace usd_reader {

/// A failure of the stage reader: a layer that cannot be read or parsed, a
/// package that is not a valid USDZ, an unsupported composition arc.
class ReaderError : public vorrik_utils::Error {
public:
    using vorrik_utils::Error::Error;
};

/// A USDA text layer that does not parse: "{file}:{line}:{column}: {what}".
class UsdaParseError : public ReaderError {
public:
    UsdaParseError(std::string file, std::size_t line, std::size_t column, std::string what);

    const std::string& file() const noexcept { return file_; }
    std::size_t line() const noexcept { return line_; }
    std::size_t column() const noexcept { return column_; }
    const std::string& what_text() const noexcept { return what_; }

private:
    std::string file_;
    std::size_t line_;
    std::size_t column_;
    std::string what_;
};

}  // namespace usd_reader
