/*
 * Issues asset indices and reports when strong handles die. The destructor of a StrongHandle
 * queues its id through dropped(), take_dropped() hands the queue to the caller and empties it,
 * and recycle() is what makes an index available to reserve() again. One mutex guards the free
 * list, the generations and the queue.
 */
#include <render_platform/app/handle.hpp>

namespace render_platform::app {

StrongHandle::~StrongHandle() { provider_->dropped(id_.value); }

AssetIndex HandleProvider::reserve() {
    const std::lock_guard lock(mutex_);
    if (!free_.empty()) {
        const std::uint32_t index = free_.back();
        free_.pop_back();
        return AssetIndex{index, generations_[index]};
    }
    generations_.push_back(0);
    return AssetIndex{static_cast<std::uint32_t>(generations_.size() - 1), 0};
}

// The provider must be owned by a shared_ptr, or shared_from_this() throws.
std::shared_ptr<const StrongHandle> HandleProvider::strong(AssetIdValue id, std::optional<AssetPath> path) {
    return std::make_shared<const StrongHandle>(UntypedAssetId{type_, std::move(id)}, shared_from_this(), std::move(path));
}

void HandleProvider::recycle(AssetIndex index) {
    const std::lock_guard lock(mutex_);
    // A stale generation is ignored, so recycling the same AssetIndex twice cannot put it in the
    // free list twice.
    if (index.index >= generations_.size() || generations_[index.index] != index.generation) return;
    ++generations_[index.index];
    free_.push_back(index.index);
}

bool HandleProvider::is_current(AssetIndex index) const {
    const std::lock_guard lock(mutex_);
    return index.index < generations_.size() && generations_[index.index] == index.generation;
}

void HandleProvider::take_dropped(std::vector<AssetIdValue>& out) {
    const std::lock_guard lock(mutex_);
    out.insert(out.end(), dropped_.begin(), dropped_.end());
    dropped_.clear();
}

void HandleProvider::dropped(const AssetIdValue& id) {
    const std::lock_guard lock(mutex_);
    dropped_.push_back(id);
}

}  // namespace render_platform::app
