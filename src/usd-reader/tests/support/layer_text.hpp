/*
 * Flattens a layer into one string that tests can compare. Layer metadata and sublayers come
 * first, then each prim reached from the root with its metadata and properties, indented under it.
 * The walk keeps its own stack of pending prims, so deep nesting does not use up the call stack.
 */
#pragma once

// Every record of a layer as text, walked from the pseudo-root, so that two
// layers compare equal whatever order their specs were stored in.

#include "usd_reader/layer.hpp"

#include <fmt/format.h>
#include <string>
#include <vector>

namespace usd_fixtures {

inline std::string metadata_text(const usd_reader::Metadata& metadata, const std::string& indent) {
    std::string out;
    for (const auto& [name, value] : metadata) out += fmt::format("{}@{} = {}\n", indent, name, usd_reader::debug_text(value));
    return out;
}

inline std::string layer_text(const usd_reader::Layer& layer) {
    std::string out = metadata_text(layer.metadata, "");
    for (const auto& s : layer.sublayers) out += fmt::format("sublayer {} {} {}\n", s.asset, s.offset, s.scale);
    // Index 0 is the pseudo-root. Prims store no path here, so each entry carries the one built on
    // the way down.
    std::vector<std::pair<std::uint32_t, std::string>> pending{{0, "/"}};
    while (!pending.empty()) {
        // A copy, since pop_back destroys the entry.
        const auto [index, path] = pending.back();
        pending.pop_back();
        const auto& prim = layer.prims[index];
        out += fmt::format("{} {} {}\n", path, static_cast<int>(prim.specifier), prim.type_name);
        out += metadata_text(prim.metadata, "  ");
        for (const auto& p : prim.properties) {
            out += fmt::format("  .{} rel={} custom={} uniform={} type={} spline={}\n", p.name, p.relationship, p.custom,
                               p.uniform, p.type_name, p.has_spline);
            if (p.default_value) out += "    default " + usd_reader::debug_text(*p.default_value) + "\n";
            if (p.time_samples)
                for (const auto& s : *p.time_samples) out += fmt::format("    sample {} {}\n", s.time, usd_reader::debug_text(s.value));
            if (!p.targets.empty()) {
                // Wrapped in a Value so that debug_text can print the list edits, not just the
                // paths.
                usd_reader::Value targets;
                targets.kind = usd_reader::ValueKind::PathListOp;
                targets.text_list_op = std::make_shared<usd_reader::TextListOp>(p.targets);
                out += "    targets " + usd_reader::debug_text(targets) + "\n";
            }
            out += metadata_text(p.metadata, "    ");
        }
        // The stack is last in, first out, so pushing in reverse restores the stored order, and
        // children, pushed last, print before variants. Variant "a" of set "v" on /P becomes
        // /P{v=a}.
        for (auto it = prim.variant_sets.rbegin(); it != prim.variant_sets.rend(); ++it)
            for (auto v = it->variants.rbegin(); v != it->variants.rend(); ++v)
                pending.emplace_back(v->second, fmt::format("{}{{{}={}}}", path, it->name, v->first));
        // The root already ends in a slash; joining blindly would give "//P".
        for (auto c = prim.children.rbegin(); c != prim.children.rend(); ++c)
            pending.emplace_back(*c, path == "/" ? "/" + layer.prims[*c].name : path + "/" + layer.prims[*c].name);
    }
    return out;
}

}  // namespace usd_fixtures
