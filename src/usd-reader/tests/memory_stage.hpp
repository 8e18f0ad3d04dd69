/*
 * Lets tests open a stage from strings and read one attribute back as text.
 */
#pragma once

#include "usd_reader/stage.hpp"

#include <map>
#include <memory>
#include <string>

namespace usd_reader::testing {

/// Opens "/mem/{root}" from files held in memory under "/mem/".
inline std::shared_ptr<const Stage> open_in_memory(const std::map<std::string, std::string>& files,
                                                   const std::string& root) {
    auto resolver = std::make_shared<MemoryResolver>();
    // All names share one directory, so a relative asset path such as @a.usda@ finds its sibling.
    for (const auto& [name, text] : files) resolver->add("/mem/" + name, text);
    return Stage::open("/mem/" + root, resolver);
}

// A blocked value and a missing attribute both read as "none".
inline std::string double_of(const Stage& stage, const std::string& attribute) {
    const auto value = stage.attribute_value(attribute);
    return value ? debug_text(*value) : "none";
}

}  // namespace usd_reader::testing
