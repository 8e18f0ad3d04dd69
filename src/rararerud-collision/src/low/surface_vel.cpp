/*
 * Keeps surface velocity entries by link and contact index. `runs_` stays sorted by link, then
 * contact, and each run names a stretch of the flat `entries_`, so `find` can bisect.
 */
#include "rararerud_collision/low/surface_vel.hpp"

#include "vorrik_utils/error.hpp"

#include <algorithm>

namespace rararerud_collision::low::surface_vel {

namespace {

bool before(const SurfaceVelRun& run, std::uint64_t link, std::uint64_t contact) {
    return run.link != link ? run.link < link : run.contact < contact;
}

}  // namespace

void SurfaceVels::file(std::uint64_t link, std::uint64_t contact, std::uint64_t articulation,
                       std::span<const SurfaceVelEntry> entries) {
    // The searched value 0 is a dummy: the lambda takes the real key from its captures.
    const auto at = std::lower_bound(runs_.begin(), runs_.end(), 0,
                                     [&](const SurfaceVelRun& run, int) { return before(run, link, contact); });
    if (at != runs_.end() && at->link == link && at->contact == contact) {
        vorrik_utils::panic("Surface velocity already exists for this link and contact index ({},{})", link, contact);
    }
    // Must precede the append, as the run's start is the old size: three entries filed after five
    // give first 5, count 3.
    runs_.insert(at, SurfaceVelRun{link, contact, entries_.size(), entries.size(), articulation});
    entries_.insert(entries_.end(), entries.begin(), entries.end());
}

std::span<const SurfaceVelEntry> SurfaceVels::find(std::uint64_t link, std::uint64_t contact) const {
    const auto at = std::lower_bound(runs_.begin(), runs_.end(), 0,
                                     [&](const SurfaceVelRun& run, int) { return before(run, link, contact); });
    if (at == runs_.end() || at->link != link || at->contact != contact) return {};
    // The span points into `entries_`, so a later `file` or `clear` can invalidate it.
    return std::span(entries_).subspan(at->first, at->count);
}

void SurfaceVels::clear() {
    entries_.clear();
    runs_.clear();
}

}  // namespace rararerud_collision::low::surface_vel
