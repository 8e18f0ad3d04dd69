/*
 * Keeps a sliding window of the latest frame costs with the last value and their mean, filling the
 * window first and then overwriting its entries in turn.
 */
#include "rararerud/plugins/frame.hpp"

#include <numeric>

namespace rararerud::plugins::frame {

void FrameData::update_frame_cost(float cost) {
    if (frame_costs.size() < kWindow) {
        frame_costs.reserve(kWindow);
        frame_costs.push_back(cost);
    } else {
        frame_costs[next_cost] = cost;
        next_cost = (next_cost + 1) % kWindow;
    }
    last_frame_cost = cost;
    // The sum is taken afresh on each call, so rounding errors do not build up; the list has at
    // least one entry here, so the divisor is not zero.
    mean_frame_cost = std::accumulate(frame_costs.begin(), frame_costs.end(), 0.0f) /
                      static_cast<float>(frame_costs.size());
}

}  // namespace rararerud::plugins::frame
