/*
 * Formats "file:line:column: what" in the base class first, because the member initializers then
 * move the strings away.
 */
#include "usd_reader/error.hpp"

#include <fmt/format.h>
#include <utility>

namespace usd_reader {

UsdaParseError::UsdaParseError(std::string file, std::size_t line, std::size_t column, std::string what)
    : ReaderError(fmt::format("{}:{}:{}: {}", file, line, column, what)),
      file_(std::move(file)), line_(line), column_(column), what_(std::move(what)) {}

}  // namespace usd_reader
