#pragma once

// Invariant checks with their fixed failure texts. Every index, slice and
// assertion check of the code base goes through these, so the texts a caller
// sees are written once. A failure throws `Panic`; it never aborts.

#include "vorrik_utils/error.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace vorrik_utils::check {

[[noreturn]] inline void index_out_of_bounds(std::size_t len, std::uint64_t index) {
    panic("index out of bounds: the len is {} but the index is {}", len, index);
}

[[noreturn]] inline void range_end_out_of_range(std::uint64_t end, std::size_t len) {
    panic("range end index {} out of range for slice of length {}", end, len);
}

/// "assertion failed: {expression}", for a check whose failure must first undo some work.
[[noreturn]] inline void assertion_failed(std::string_view expression) { panic("assertion failed: {}", expression); }

/// Dense-matrix element or row access outside its shape.
[[noreturn]] inline void matrix_index_out_of_bounds() { panic("Matrix index out of bounds."); }

/// Reaching a branch the surrounding logic rules out; `detail` is appended after ": ".
[[noreturn]] inline void unreachable(std::string_view detail = {}) {
    if (detail.empty()) panic("internal error: entered unreachable code");
    panic("internal error: entered unreachable code: {}", detail);
}

/// `list[index]`, or "index out of bounds: the len is … but the index is …".
template <class List>
decltype(auto) at(List& list, std::uint64_t index) {
    if (index >= list.size()) index_out_of_bounds(list.size(), index);
    return list[index];
}

/// Checks that [first, first + count) lies within a sequence of length `len`.
inline void range(std::uint64_t first, std::uint64_t count, std::size_t len) {
    if (first > len || count > len - first) range_end_out_of_range(first + count, len);
}

/// Checks that a slice ending at `end` (and starting no later) fits a sequence of length `len`.
inline void range_end(std::uint64_t end, std::size_t len) {
    if (end > len) range_end_out_of_range(end, len);
}

/// Checks that a slice starting at `start` does not end before it.
inline void slice_index_order(std::uint64_t start, std::uint64_t end) {
    if (end < start) panic("slice index starts at {} but ends at {}", start, end);
}

/// `list[first .. first + count]` as a span, checked like `range`.
template <class List>
auto slice(List& list, std::uint64_t first, std::uint64_t count) {
    range(first, count, list.size());
    return std::span(list.data() + first, count);
}

/// `list[first .. end]` as a span; an end before `first` or past the length
/// fails naming `end`.
template <class List>
auto slice_range(List& list, std::uint64_t first, std::uint64_t end) {
    if (first > end) range_end_out_of_range(end, list.size());
    return slice(list, first, end - first);
}

/// Checks a dense-matrix access condition.
inline void matrix_index(bool in_bounds) {
    if (!in_bounds) matrix_index_out_of_bounds();
}

/// Checks a dense-matrix block access condition.
inline void matrix_slice(bool in_bounds) {
    if (!in_bounds) panic("Matrix slicing out of bounds.");
}

/// "assertion failed: {expression}" unless `condition` holds; `expression`
/// is the text of the condition as the failure should name it.
inline void that(bool condition, std::string_view expression) {
    if (!condition) assertion_failed(expression);
}

/// "assertion `left == right` failed" with both values, unless they are equal.
template <class L, class R>
void eq(const L& left, const R& right) {
    if (!(left == right)) panic("assertion `left == right` failed\n  left: {}\n right: {}", left, right);
}

}  // namespace vorrik_utils::check
