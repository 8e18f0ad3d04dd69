/*
 * Compares and lists sets of layers stored as bits in 64-bit words, where missing trailing words
 * count as zero.
 */
#include <render_platform/app/render_layers.hpp>

#include <algorithm>

namespace render_platform::app {

bool RenderLayers::intersects(const RenderLayers& other) const noexcept {
    // Words past the shorter set have no counterpart, so they cannot overlap.
    const std::size_t shared = std::min(words_.size(), other.words_.size());
    for (std::size_t i = 0; i < shared; ++i) {
        if ((words_[i] & other.words_[i]) != 0) return true;
    }
    return false;
}

std::vector<std::size_t> RenderLayers::layers() const {
    std::vector<std::size_t> out;
    for (std::size_t word = 0; word < words_.size(); ++word) {
        for (std::size_t bit = 0; bit < 64; ++bit) {
            // Bit 3 of word 1 yields layer 67; the output is ascending.
            if (((words_[word] >> bit) & 1u) != 0) out.push_back(word * 64 + bit);
        }
    }
    return out;
}

bool operator==(const RenderLayers& a, const RenderLayers& b) noexcept {
    // Runs to the longer length, so that words {1} equal {1, 0} but not {1, 2}.
    const std::size_t longest = std::max(a.words_.size(), b.words_.size());
    for (std::size_t i = 0; i < longest; ++i) {
        const std::uint64_t left = i < a.words_.size() ? a.words_[i] : 0;
        const std::uint64_t right = i < b.words_.size() ? b.words_[i] : 0;
        if (left != right) return false;
    }
    return true;
}

const RenderLayers& layers_or_default(const RenderLayers* layers) noexcept {
    // Static, so the returned reference outlives the call.
    static const RenderLayers layer_zero;
    return layers != nullptr ? *layers : layer_zero;
}

}  // namespace render_platform::app
