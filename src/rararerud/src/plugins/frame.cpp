#include "rararerud/plugins/frame.hpp"

namespace rararerud::plugins::frame {

void FrameData::update_frame_cost(float cost) {
    float sum = mean_frame_cost * static_cast<float>(frame_costs.size());
    frame_costs.push_back(cost);
    sum += cost;
    while (frame_costs.size() > kWindow) {
        sum -= frame_costs.front();
        frame_costs.pop_front();
    }
    last_frame_cost = cost;
    mean_frame_cost = sum / static_cast<float>(frame_costs.size());
}

}  // namespace rararerud::plugins::frame
