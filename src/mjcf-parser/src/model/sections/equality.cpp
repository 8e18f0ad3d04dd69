/*
 * Fills unset attributes of equality constraints from their default class and rejects constraints
 * whose endpoints do not fit together. EqualitySet::apply_default looks up the class of each
 * element and passes a copy of that class's equality defaults to the same fill routine that the
 * merge_to overloads use. Validation covers connect and weld, which must take either the two-site
 * form or the body form.
 */
#include "mjcf/model/sections/equality.hpp"

#include "mjcf/error.hpp"
#include "mjcf/model/default_.hpp"

#include <vorrik_utils/format.hpp>

#include <fmt/format.h>

#include <string_view>

namespace mjcf {
namespace {

// Values already present in the target win, so when several sources are merged in turn the
// earliest one has priority. The source is taken by value, which lets its members be moved out
// without disturbing the caller's defaults.
template <class E>
void fill_unset(E& target, Equality source) {
    if (!target.name) target.name = std::move(source.name);
    if (!target.class_) target.class_ = std::move(source.class_);
    if (!target.active) target.active = source.active;
    if (!target.solref) target.solref = std::move(source.solref);
    if (!target.solimp) target.solimp = std::move(source.solimp);
}

template <class E>
void apply_to(std::vector<E>& elements, const DefaultMap& defaults) {
    for (E& element : elements) {
        const DefaultClass* found = defaults.get_or_default(element.class_);
        // An element stays as it is when the lookup gives null or the class has no equality
        // defaults.
        if (found && found->equality) fill_unset(element, *found->equality);
    }
}

[[noreturn]] void fail_mixing(const std::string& info) {
    throw ParseError::invalid_model(fmt::format("can't define body/anchor and site1/site2 at the same time. {}", info));
}

template <class E>
[[noreturn]] void fail_same_body(const E& element, std::string_view record) {
    throw ParseError::invalid_model(fmt::format(
        "Equality constraint cannot connect the same body: {} in {}:\n            {} {}", *element.body1, record,
        vorrik_utils::format::optional(element.name, vorrik_utils::format::quoted), element.info));
}

// Dereferences body1 unchecked, so callers test body1 first. An unset body2 never matches.
template <class E>
bool same_body(const E& element) {
    return element.body2 && *element.body2 == *element.body1;
}

}  // namespace

void merge_to(Equality& target, Equality source) { fill_unset(target, std::move(source)); }
void merge_to(EqualityConnect& target, Equality source) { fill_unset(target, std::move(source)); }
void merge_to(EqualityJoint& target, Equality source) { fill_unset(target, std::move(source)); }
void merge_to(EqualityWeld& target, Equality source) { fill_unset(target, std::move(source)); }

void EqualityConnect::validate() const {
    const bool site = site1 || site2;
    // Tested before completeness, so site1 together with body1 is reported as mixing and not as a
    // missing site2.
    if (site && (body1 || body2 || anchor)) fail_mixing(info);
    const std::string missing = fmt::format("either site1/site2 or body1/anchor must be defined. {}", info);
    if (site) {
        if (site1 && site2) return;
        throw ParseError::invalid_model(missing);
    }
    // Connect needs an anchor besides body1, while body2 is optional. Equal bodies are reported
    // even when the anchor is missing too.
    if (body1) {
        if (same_body(*this)) fail_same_body(*this, "EqualityConnect");
        if (anchor) return;
    }
    throw ParseError::invalid_model(missing);
}

void EqualityWeld::validate() const {
    const bool site = site1 || site2;
    // Unlike connect, weld also has relpose, which belongs to the body form and so excludes sites.
    if (site && (body1 || body2 || anchor || relpose)) fail_mixing(info);
    const std::string missing = fmt::format(
        "either site1/site2 or body1 and optional (body2, anchor, relpose) must be defined. {}", info);
    if (site) {
        if (site1 && site2) return;
        throw ParseError::invalid_model(missing);
    }
    // Here body1 alone is enough; the other body attributes are optional.
    if (body1) {
        if (same_body(*this)) fail_same_body(*this, "EqualityWeld");
        return;
    }
    throw ParseError::invalid_model(missing);
}

void EqualitySet::apply_default(const DefaultMap& defaults) {
    apply_to(connect, defaults);
    apply_to(joint, defaults);
    apply_to(weld, defaults);
}

void EqualitySet::validate() const {
    for (const EqualityConnect& element : connect) element.validate();
    for (const EqualityWeld& element : weld) element.validate();
}

}  // namespace mjcf
