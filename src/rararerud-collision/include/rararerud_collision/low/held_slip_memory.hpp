#pragma once

// How the last fit of each held island turned its measured slips into
// fitted ones, kept from build to build: an island whose contacts and
// articulations stay as they were has the same rows, so the same fit, and
// projects its new slips through it instead of fitting them again.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace rararerud_collision::low::data {

class HeldSlipMemory {
public:
    /// The projection the last build kept for the island of `signature`
    /// (`rows` × `rows`, row-major: fitted slip k is the sum over l of entry
    /// (k, l) times measured slip l), when it kept one of that many rows.
    /// Valid until `finish`.
    std::optional<std::span<const float>> find(std::uint64_t signature, std::size_t rows) const;

    /// Keeps an island's projection of `rows` slide rows for the next build.
    void keep(std::uint64_t signature, std::size_t rows, std::span<const float> projection);

    /// Ends a build: the islands it kept are the ones the next build finds.
    void finish();

private:
    /// An island's signature, where its projection starts and its rows.
    struct Island {
        std::uint64_t signature = 0;
        std::uint64_t first = 0;
        std::uint64_t rows = 0;
    };

    /// What the last build kept, and what this one keeps.
    std::vector<Island> islands_, next_islands_;
    std::vector<float> projections_, next_projections_;
};

}  // namespace rararerud_collision::low::data
