#pragma once

// Render layers: the set of layer numbers an entity is drawn on or a camera
// draws. The set grows as needed (layer numbers run past 16,000 when every
// world of a large batch owns its own bank of layers); an entity without
// `RenderLayers` lies on layer 0 alone.

#include <vorrik_utils/small_vector.hpp>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace render_platform::app {

class RenderLayers {
public:
    /// Layer 0.
    RenderLayers() { set(0); }

    static RenderLayers layer(std::size_t n) {
        RenderLayers layers = none();
        layers.set(n);
        return layers;
    }
    static RenderLayers none() {
        RenderLayers layers;
        layers.words_.clear();
        return layers;
    }

    RenderLayers with(std::size_t n) const {
        RenderLayers layers = *this;
        layers.set(n);
        return layers;
    }
    RenderLayers without(std::size_t n) const {
        RenderLayers layers = *this;
        if (n / 64 < layers.words_.size()) layers.words_[n / 64] &= ~(std::uint64_t{1} << (n % 64));
        return layers;
    }

    bool contains(std::size_t n) const noexcept {
        return n / 64 < words_.size() && ((words_[n / 64] >> (n % 64)) & 1u) != 0;
    }
    /// Whether the two sets share a layer.
    bool intersects(const RenderLayers& other) const noexcept;
    /// The layers in increasing order.
    std::vector<std::size_t> layers() const;

    friend bool operator==(const RenderLayers& a, const RenderLayers& b) noexcept;

private:
    void set(std::size_t n) {
        while (words_.size() <= n / 64) words_.push_back(0);
        words_[n / 64] |= std::uint64_t{1} << (n % 64);
    }

    vorrik_utils::SmallVector<std::uint64_t, 1> words_;
};

/// The layers of an entity: its `RenderLayers`, or layer 0 without one.
const RenderLayers& layers_or_default(const RenderLayers* layers) noexcept;

}  // namespace render_platform::app
