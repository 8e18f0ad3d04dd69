/*
 * Joins layers into one subscriber: one refusal blocks an event, and an accepted one reaches the
 * layers in the order they were added. An empty stack accepts everything.
 */
#include <vorrik_log/facade/subscriber.hpp>

#include <algorithm>

namespace vorrik_log::facade {

Stack Stack::with(std::shared_ptr<Layer> layer) && {
    layers_.push_back(std::move(layer));
    return std::move(*this);
}

bool Stack::enabled(const Event& event) const {
    return std::all_of(layers_.begin(), layers_.end(), [&event](const auto& layer) { return layer->enabled(event); });
}

void Stack::event(const Event& event) {
    for (const auto& layer : layers_) layer->on_event(event);
}

}  // namespace vorrik_log::facade
