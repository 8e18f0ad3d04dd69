#pragma once

// The per-thread store of solver workspaces, one per island shape, least
// recently used evicted first once they would retain more than
// `kWorkspacePoolBytes`.

#include "rararerud_core/solver/saturating.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace rararerud_core::solver {

/// Bytes a thread's workspace pool retains before evicting.
inline constexpr std::uint64_t kWorkspacePoolBytes = 64ull * 1024 * 1024;

template <class W>
class WorkspacePool {
public:
    struct Entry {
        std::unique_ptr<W> workspace;
        std::uint64_t n = 0;
        std::uint64_t num_equality = 0;
        std::uint64_t num_unilateral = 0;
        std::uint64_t retained = 0;
        std::uint64_t last_used = 0;
    };

    const std::vector<Entry>& entries() const { return entries_; }
    std::uint64_t retained_total() const { return retained_total_; }

protected:
    /// Advances the use clock; the workspace of this shape, marked as used
    /// now, or null when the pool holds none.
    W* find(std::size_t n, std::size_t num_equality, std::size_t num_unilateral) {
        clock_ = sat_add(clock_, 1);
        for (Entry& e : entries_) {
            if (e.n == n && e.num_equality == num_equality && e.num_unilateral == num_unilateral) {
                e.last_used = clock_;
                return e.workspace.get();
            }
        }
        return nullptr;
    }

    /// Evicts the least recently used entries until `retained` more bytes fit.
    void make_room(std::uint64_t retained) {
        while (!entries_.empty() && sat_add(retained_total_, retained) > kWorkspacePoolBytes) evict_oldest();
    }

    /// Keeps `workspace`, used now; `make_room` comes first.
    W& insert(std::unique_ptr<W> workspace, std::size_t n, std::size_t num_equality, std::size_t num_unilateral,
              std::uint64_t retained) {
        entries_.push_back({std::move(workspace), n, num_equality, num_unilateral, retained, clock_});
        retained_total_ = sat_add(retained_total_, retained);
        return *entries_.back().workspace;
    }

    void evict_oldest() {
        auto oldest = std::min_element(entries_.begin(), entries_.end(),
                                       [](const Entry& a, const Entry& b) { return a.last_used < b.last_used; });
        retained_total_ = sat_sub(retained_total_, oldest->retained);
        if (oldest != entries_.end() - 1) *oldest = std::move(entries_.back());
        entries_.pop_back();
    }

    std::vector<Entry> entries_;
    std::uint64_t retained_total_ = 0;
    std::uint64_t clock_ = 0;
};

}  // namespace rararerud_core::solver
