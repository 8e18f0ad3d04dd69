/*
 * Moves queued metrics into one ring per path, where a full ring gives up its oldest sample for
 * the new one.
 */
#include <render_toolkit/ui/profiler/draw_cache.hpp>

#include <algorithm>
#include <utility>

namespace render_toolkit::ui::profiler {

namespace {

// A ring without room could take nothing.
std::size_t room(std::size_t capacity) { return std::max<std::size_t>(capacity, 1); }

}  // namespace

void DrawCache::record(tarquen_profiler::custom_metrics::enable::CustomMetric metric) {
    auto found = history.find(metric.path);
    // The path is moved from only when the lookup has failed, and is not read again.
    if (found == history.end()) found = history.emplace(std::move(metric.path), SampleRing(room(capacity))).first;
    SampleRing& ring = found->second;
    if (ring.full()) ring.pop_front();
    ring.push_back(Sample{metric.value, metric.timestamp});
}

void DrawCache::drain(tarquen_profiler::custom_metrics::enable::MetricsQueue& queue) {
    while (auto metric = queue.pop()) record(std::move(*metric));
}

void DrawCache::resize() {
    const std::size_t kept = room(capacity);
    for (auto& [path, ring] : history) {
        SampleRing resized(kept);
        // Skips the oldest samples that no longer fit: with 7 samples and room for 4, copying
        // starts at index 3.
        const std::size_t first = ring.size() > kept ? ring.size() - kept : 0;
        for (std::size_t i = first; i < ring.size(); ++i) resized.push_back(ring[i]);
        ring = std::move(resized);
    }
}

}  // namespace render_toolkit::ui::profiler
