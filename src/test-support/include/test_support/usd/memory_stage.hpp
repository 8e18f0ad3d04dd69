#pragma once

#include "usd_reader/path.hpp"
#include "usd_reader/stage.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <map>
#include <memory>
#include <string>

namespace usd_reader::testing {

/// Opens "/mem/{root}" from files held in memory under "/mem/".
inline std::shared_ptr<const Stage> open_in_memory(const std::map<std::string, std::string>& files,
                                                   const std::string& root) {
    auto resolver = std::make_shared<MemoryResolver>();
    for (const auto& [name, text] : files) resolver->add("/mem/" + name, text);
    return Stage::open("/mem/" + root, resolver);
}

inline std::string double_of(const Stage& stage, const std::string& attribute) {
    const auto value = stage.attribute_value(attribute);
    return value ? debug_text(*value) : "none";
}

/// Every answer the stage gives about one prim, as text.
inline std::string describe(const Stage& stage, const std::string& prim) {
    const auto status = stage.status(prim);
    std::string out = fmt::format("{} active={} loaded={} defined={} abstract={} type={} schemas=[{}] children=[{}]\n",
                                  prim, status.active, status.loaded, status.defined, status.abstract,
                                  stage.type_name(prim).value_or("-"), fmt::join(stage.applied_schemas(prim), ","),
                                  fmt::join(stage.child_names(prim), ","));
    for (const auto& name : stage.property_names(prim)) {
        const auto property = path::append_property(prim, name);
        const auto samples = stage.time_samples(property);
        const auto interpolation = stage.property_metadata(property, "interpolation");
        out += fmt::format("  {} rel={} type={} value={} samples={} targets=[{}] interpolation={}\n", name,
                           stage.is_relationship(property), stage.declared_type(property).value_or("-"),
                           double_of(stage, property), samples ? samples->size() : 0,
                           fmt::join(stage.targets(property), ","),
                           interpolation ? debug_text(*interpolation) : "-");
    }
    return out;
}

inline std::string describe_all(const Stage& stage) {
    std::string out;
    std::vector<std::string> pending{"/"};
    while (!pending.empty()) {
        const auto prim = pending.back();
        pending.pop_back();
        out += describe(stage, prim);
        const auto& children = stage.child_names(prim);
        for (auto c = children.rbegin(); c != children.rend(); ++c) pending.push_back(path::append_child(prim, *c));
    }
    for (const auto* field : {"defaultPrim", "upAxis", "metersPerUnit"}) {
        const auto value = stage.stage_metadata(field);
        out += fmt::format("{}={}\n", field, value ? debug_text(*value) : "-");
    }
    return out;
}

}  // namespace usd_reader::testing
