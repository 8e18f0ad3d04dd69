/*
 * Forwards a camera's defaults and inherited class name to the shared apply_class_default().
 */
#include "mjcf/model/body/camera.hpp"

#include "mjcf/model/default_.hpp"

namespace mjcf {

void Camera::apply_default(const DefaultMap& defaults, const std::optional<std::string>& inherited) {
    apply_class_default(*this, defaults, inherited);
}

}  // namespace mjcf
