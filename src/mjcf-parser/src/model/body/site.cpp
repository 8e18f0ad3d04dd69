/*
 * Hands a site and the class name it inherits to the shared class-default routine.
 */
#include "mjcf/model/body/site.hpp"

#include "mjcf/model/default_.hpp"

namespace mjcf {

void Site::apply_default(const DefaultMap& defaults, const std::optional<std::string>& inherited) {
    apply_class_default(*this, defaults, inherited);
}

}  // namespace mjcf
