#pragma once

// An ordered set of distinct world indices: order of first insertion, a
// repeated index changes nothing. It knows nothing of any batch.

#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_set>
#include <vector>

namespace rararerud_py::data {

class DisjointIndices {
public:
    static DisjointIndices with_capacity(std::size_t count) {
        DisjointIndices set;
        set.order_.reserve(count);
        set.present_.reserve(count);
        return set;
    }

    /// False, and nothing changes, when `index` is already present.
    bool insert(std::uint64_t index) {
        if (!present_.insert(index).second) return false;
        order_.push_back(index);
        return true;
    }

    std::span<const std::uint64_t> indices() const noexcept { return order_; }
    std::size_t size() const noexcept { return order_.size(); }

private:
    std::vector<std::uint64_t> order_;
    std::unordered_set<std::uint64_t> present_;
};

}  // namespace rararerud_py::data
