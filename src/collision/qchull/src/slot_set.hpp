#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace qchull::algo::quick_hull::detail {

/// Set of slab slot indices that finds its lowest member without visiting
/// every slot: one bit per slot, and the first word that may hold a member.
class SlotSet {
public:
    void insert(std::size_t slot) {
        const std::size_t word = slot / 64;
        if (word >= words_.size()) words_.resize(word + 1, 0);
        words_[word] |= std::uint64_t{1} << (slot % 64);
        first_word_ = std::min(first_word_, word);
    }

    void erase(std::size_t slot) {
        const std::size_t word = slot / 64;
        if (word < words_.size()) words_[word] &= ~(std::uint64_t{1} << (slot % 64));
    }

    /// The lowest member, if any.
    std::optional<std::size_t> lowest() {
        while (first_word_ < words_.size() && words_[first_word_] == 0) ++first_word_;
        if (first_word_ == words_.size()) return std::nullopt;
        return first_word_ * 64 + static_cast<std::size_t>(std::countr_zero(words_[first_word_]));
    }

private:
    std::vector<std::uint64_t> words_;
    std::size_t first_word_ = 0;
};

}  // namespace qchull::algo::quick_hull::detail
