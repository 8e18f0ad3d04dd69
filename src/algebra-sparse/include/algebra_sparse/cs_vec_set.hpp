#pragma once

// A list of sparse vectors of stated dimension in shared arrays.

#include <cstddef>
#include <vector>

#include "algebra_sparse/csr.hpp"

namespace algebra_sparse {

/// Where one vector of a `CsVecSet` lives.
struct CsVecRange {
    std::size_t first_index = 0;
    std::size_t first_value = 0;
    std::size_t num_entries = 0;
};

struct CsVecSet {
    std::vector<SparseIndex> indices;
    std::vector<float> values;
    std::vector<std::size_t> dims;
    std::vector<CsVecRange> ranges;

    std::size_t size() const { return ranges.size(); }
    CsVecView view(std::size_t k) const;
    void clear();
};

/// Appends one vector to a `CsVecSet`; `finish` (or destruction) records it
/// when it received at least one entry.
class CsVecSetBuilder {
public:
    CsVecSetBuilder(CsVecSet& set, std::size_t dim, float zero_threshold);
    CsVecSetBuilder(const CsVecSetBuilder&) = delete;
    CsVecSetBuilder& operator=(const CsVecSetBuilder&) = delete;
    ~CsVecSetBuilder() { finish(); }

    void push(std::size_t index, float value);
    /// Records the vector; returns whether it held entries (an empty vector
    /// records nothing). Later calls do nothing.
    bool finish();

private:
    CsVecSet& set_;
    std::size_t first_index_;
    std::size_t first_value_;
    std::size_t dim_;
    float zero_threshold_;
    bool finished_ = false;
};

}  // namespace algebra_sparse
