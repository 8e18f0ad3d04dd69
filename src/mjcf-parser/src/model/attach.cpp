/*
 * Refuses an attach element whose model attribute is empty, quoting its info in the error.
 */
#include "mjcf/model/attach.hpp"

#include "mjcf/error.hpp"

#include <fmt/format.h>

namespace mjcf {

void Attach::validate() const {
    if (model.empty())
        throw ParseError::invalid_model(fmt::format("attach element must have a non-empty 'model' attribute {}", info));
}

}  // namespace mjcf
