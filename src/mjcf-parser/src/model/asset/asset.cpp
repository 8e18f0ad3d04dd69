/*
 * Validates the records of an asset section, one list after another; the first record that throws
 * ends the whole check.
 */
#include "mjcf/model/asset/asset.hpp"

namespace mjcf {
namespace {

template <class R>
void validate_all(const std::vector<R>& records) {
    for (const R& record : records) record.validate();
}

}  // namespace

void Asset::validate() const {
    validate_all(material);
    validate_all(mesh);
    validate_all(texture);
    validate_all(hfield);
    validate_all(gsplat);
    validate_all(lidar);
}

}  // namespace mjcf
