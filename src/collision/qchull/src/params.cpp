/*
 * Turns a construct state into the text of its enumerator; a value that matches none of the cases
 * leaves the switch and gives "Unknown".
 */
#include "qchull/algo/quick_hull/params.hpp"

namespace qchull::algo::quick_hull {

std::string_view to_string(ConvexHullConstructState state) {
    switch (state) {
        case ConvexHullConstructState::Success: return "Success";
        case ConvexHullConstructState::PointCountLessThanFour: return "PointCountLessThanFour";
        case ConvexHullConstructState::VolumeTooSmall: return "VolumeTooSmall";
        case ConvexHullConstructState::FaceCountLimitHit: return "FaceCountLimitHit";
    }
    return "Unknown";
}

}  // namespace qchull::algo::quick_hull
