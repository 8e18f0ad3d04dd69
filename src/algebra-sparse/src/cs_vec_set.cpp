/*
 * Keeps many sparse vectors back to back in shared index and value arrays, with one range and one
 * dimension per vector. A builder notes where the arrays end, appends checked entries there and
 * records the range in finish, so view can reach the entries only after that call. The entry count
 * is taken from how far the index array has grown, so builders on the same set must work one after
 * another.
 */
#include "algebra_sparse/cs_vec_set.hpp"

#include <vorrik_utils/check.hpp>
#include <vorrik_utils/error.hpp>
#include <vorrik_utils/format.hpp>

#include <cmath>

namespace algebra_sparse {

CsVecView CsVecSet::view(std::size_t k) const {
    const CsVecRange& r = vorrik_utils::check::at(ranges, k);
    if (r.first_index + r.num_entries > indices.size() || r.first_value + r.num_entries > values.size()) {
        vorrik_utils::panic("vector range out of bounds of the set");
    }
    return {std::span(indices).subspan(r.first_index, r.num_entries),
            std::span(values).subspan(r.first_value, r.num_entries)};
}

void CsVecSet::clear() {
    indices.clear();
    values.clear();
    dims.clear();
    ranges.clear();
}

CsVecSetBuilder::CsVecSetBuilder(CsVecSet& set, std::size_t dim, float zero_threshold)
    : set_(set),
      first_index_(set.indices.size()),
      first_value_(set.values.size()),
      dim_(dim),
      zero_threshold_(zero_threshold) {}

void CsVecSetBuilder::push(std::size_t index, float value) {
    if (finished_) vorrik_utils::panic("sparse vector already finished");
    if (!std::isfinite(value)) {
        vorrik_utils::panic("Cannot push non-finite value to sparse vector: {}",
                            vorrik_utils::format::debug_f32(value));
    }
    if (!(std::abs(value) > zero_threshold_)) vorrik_utils::panic("Cannot push zero value to sparse vector");
    // Compares only with entries of this vector: if the set held five indices at construction, the
    // first push may go below the fifth. A repeated index is refused too.
    if (set_.indices.size() > first_index_ && set_.indices.back() >= index) {
        vorrik_utils::panic("Sparse vector indices must be in ascending order, got {} after {}", index,
                            set_.indices.back());
    }
    if (index >= dim_) vorrik_utils::panic("Index {} out of bounds for vector with dim {}", index, dim_);
    set_.indices.push_back(narrow_index(index));
    set_.values.push_back(value);
}

bool CsVecSetBuilder::finish() {
    if (finished_) return false;
    finished_ = true;
    const std::size_t count = set_.indices.size() - first_index_;
    // An empty vector adds neither a range nor a dimension, so later vectors take the position it
    // would have had.
    if (count == 0) return false;
    set_.ranges.push_back({first_index_, first_value_, count});
    set_.dims.push_back(dim_);
    return true;
}

}  // namespace algebra_sparse
