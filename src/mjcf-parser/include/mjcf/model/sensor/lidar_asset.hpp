#pragma once

// The `<lidar>` pattern asset of an `<asset>` section: its name and source
// location; its beam attributes are listed as not supported.

#include "mjcf/de_wrap/table.hpp"

#include <string>

namespace mjcf {

struct LidarAsset {
    std::string name;
    std::string info;

    void validate() const {}
};

constexpr auto mjcf_table(const LidarAsset*) noexcept {
    return de_wrap::table<LidarAsset>("LidarAsset", MJCF_REQUIRED_FIELD(LidarAsset, name, "@name"),
                                      MJCF_FIELD(LidarAsset, info, "@__info"));
}

}  // namespace mjcf
