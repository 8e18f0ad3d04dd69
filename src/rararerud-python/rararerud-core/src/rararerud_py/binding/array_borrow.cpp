/*
 * Keeps a process-wide list of the byte ranges that calls are reading or filling, and refuses a
 * new range that conflicts with one already held. Constructing a borrow checks and then registers
 * it; destroying it removes one matching entry.
 */
#include "rararerud_py/binding/array_borrow.hpp"

#include <algorithm>
#include <vector>

namespace py = pybind11;

namespace rararerud_py::arrays {
namespace {

struct Entry {
    ByteSpan span;
    ArrayBorrow::Kind kind;
};

// Kept for the life of the process so that a warmed-up call allocates nothing.
std::vector<Entry>& registry() {
    static auto* entries = new std::vector<Entry>();
    return *entries;
}

// Half-open ranges that merely touch do not overlap: [0, 12) and [12, 24) can both be held.
bool overlaps(const ByteSpan& a, const ByteSpan& b) { return a.lo < b.hi && b.lo < a.hi; }

}  // namespace

ByteSpan byte_span_of(const py::array& array) {
    const auto* base = static_cast<const std::byte*>(array.data());
    if (array.size() == 0) return {base, base};
    std::ptrdiff_t low = 0;
    std::ptrdiff_t high = 0;
    for (py::ssize_t d = 0; d < array.ndim(); ++d) {
        // Distance from the first to the last element along this axis. Three floats with stride -4
        // reach -8 bytes, so the span runs from base - 8 to base + 4.
        const std::ptrdiff_t reach = static_cast<std::ptrdiff_t>(array.shape(d) - 1) * array.strides(d);
        (reach < 0 ? low : high) += reach;
    }
    return {base + low, base + high + array.itemsize()};
}

ArrayBorrow::ArrayBorrow(const py::array& array, Kind kind) : span_(byte_span_of(array)), kind_(kind) {
    // Both are the caller's arguments, not broken invariants.
    if (kind == Kind::Exclusive && !array.writeable()) throw py::value_error("the output array is read-only");
    const bool conflict = std::any_of(registry().begin(), registry().end(), [&](const Entry& held) {
        return (kind == Kind::Exclusive || held.kind == Kind::Exclusive) && overlaps(held.span, span_);
    });
    if (conflict) throw py::value_error("an output array overlaps another array of the same call");
    // Registered last: a refused borrow throws before this and leaves no entry behind.
    registry().push_back({span_, kind_});
}

ArrayBorrow::ArrayBorrow(ArrayBorrow&& other) noexcept
    : span_(other.span_), kind_(other.kind_), held_(std::exchange(other.held_, false)) {}

ArrayBorrow::~ArrayBorrow() {
    if (!held_) return;
    auto& entries = registry();
    const auto mine = std::find_if(entries.rbegin(), entries.rend(), [&](const Entry& held) {
        return held.kind == kind_ && held.span.lo == span_.lo && held.span.hi == span_.hi;
    });
    // A reverse iterator's base lies one past its element, so stepping once first makes `erase`
    // hit the match itself.
    if (mine != entries.rend()) entries.erase(std::next(mine).base());
}

}  // namespace rararerud_py::arrays
