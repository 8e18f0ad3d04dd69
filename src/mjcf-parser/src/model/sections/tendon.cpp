/*
 * Completes tendon attributes from default classes, keeping whatever the tendon itself sets.
 * Tendon::apply_default finds the class of each fixed tendon and merges a copy of its tendon
 * defaults through merge_to.
 */
#include "mjcf/model/sections/tendon.hpp"

#include "mjcf/model/default_.hpp"

namespace mjcf {
namespace {

template <class T>
void fill_unset(T& target, TendonAttrs source) {
    // Generic because the fields differ in type. It moves out of the by-value source, so the
    // stored defaults stay intact.
    auto fill = [](auto& mine, auto& theirs) {
        if (!mine) mine = std::move(theirs);
    };
    fill(target.group, source.group);
    fill(target.limited, source.limited);
    fill(target.range, source.range);
    fill(target.solreflimit, source.solreflimit);
    fill(target.solimplimit, source.solimplimit);
    fill(target.frictionloss, source.frictionloss);
    fill(target.solreffriction, source.solreffriction);
    fill(target.solimpfriction, source.solimpfriction);
    fill(target.margin, source.margin);
    fill(target.width, source.width);
    fill(target.material, source.material);
    fill(target.rgba, source.rgba);
    // This field is a plain container, so emptiness plays the part that an unset optional plays
    // above.
    if (target.springlength.empty()) target.springlength = std::move(source.springlength);
    fill(target.stiffness, source.stiffness);
    fill(target.damping, source.damping);
}

}  // namespace

void merge_to(TendonAttrs& target, TendonAttrs source) { fill_unset(target, std::move(source)); }
void merge_to(Fixed& target, TendonAttrs source) { fill_unset(target, std::move(source)); }

// Overlays the written numbers on the fill-in pair: {0.05} gives {0.05, 1.0}, and numbers past the
// second are ignored.
std::array<float, 2> Fixed::solreflimit_or_default() const {
    std::array<float, 2> values{0.02F, 1.0F};
    if (solreflimit)
        for (std::size_t i = 0; i < solreflimit->size() && i < values.size(); ++i) values[i] = (*solreflimit)[i];
    return values;
}

void Tendon::apply_default(const DefaultMap& defaults) {
    for (Fixed& tendon : fixed) {
        const DefaultClass* found = defaults.get_or_default(tendon.class_);
        if (found && found->tendon) merge_to(tendon, *found->tendon);
    }
}

}  // namespace mjcf
