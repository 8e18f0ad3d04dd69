#pragma once

// Lookups in sorted lists whose keys come mostly in ascending order, as a
// build's contacts come by collider pair: a lookup starts where the last one
// ended rather than halving the whole list.

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace rararerud_collision::low::data {

/// `std::lower_bound(first, last, value, less)`, searched from `hint` in
/// [first, last]: forward from it in doubling steps when what lies before it
/// is less than `value`, else over [first, hint).
template <class It, class T, class Less>
It lower_bound_from(It first, It last, It hint, const T& value, Less less) {
    if (hint != first && !less(*std::prev(hint), value)) return std::lower_bound(first, hint, value, less);
    It lo = hint;
    It hi = hint;
    std::ptrdiff_t step = 1;
    while (hi != last && less(*hi, value)) {
        lo = std::next(hi);
        hi = std::distance(lo, last) > step ? std::next(lo, step) : last;
        step *= 2;
    }
    return std::lower_bound(lo, hi, value, less);
}

}  // namespace rararerud_collision::low::data
