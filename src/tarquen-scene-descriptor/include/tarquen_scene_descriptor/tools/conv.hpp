#pragma once

// Flat number lists of mesh and scene files turned into lists of 2- or
// 3-vectors, keeping the value type and the order.

#include "vorrik_utils/error.hpp"

#include <Eigen/Core>

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace tarquen_scene_descriptor::tools::conv {

/// A flat list whose length is not a multiple of the group size; the
/// importer adds which list it was.
class GroupingError : public vorrik_utils::Error {
public:
    GroupingError(std::size_t length, std::size_t group)
        : Error("a list of " + std::to_string(length) + " values does not split into groups of " +
                std::to_string(group)) {}
};

/// The first N values of one group.
template <std::size_t N, class T>
Eigen::Matrix<T, static_cast<int>(N), 1> to_vec(std::span<const T> group) {
    Eigen::Matrix<T, static_cast<int>(N), 1> vector;
    for (std::size_t i = 0; i < N; ++i) vector[static_cast<Eigen::Index>(i)] = group[i];
    return vector;
}

template <class T>
Eigen::Matrix<T, 3, 1> to_vec3(std::span<const T> group) {
    return to_vec<3>(group);
}

template <class T>
Eigen::Matrix<T, 2, 1> to_vec2(std::span<const T> group) {
    return to_vec<2>(group);
}

/// One vector per consecutive group of N values; throws `GroupingError`
/// unless the length is a multiple of N.
template <std::size_t N, class T>
std::vector<Eigen::Matrix<T, static_cast<int>(N), 1>> group_to_vec(std::span<const T> values) {
    if (values.size() % N != 0) throw GroupingError(values.size(), N);
    std::vector<Eigen::Matrix<T, static_cast<int>(N), 1>> vectors;
    vectors.reserve(values.size() / N);
    for (std::size_t i = 0; i < values.size(); i += N) vectors.push_back(to_vec<N>(values.subspan(i, N)));
    return vectors;
}

template <class T>
std::vector<Eigen::Matrix<T, 3, 1>> group_to_vec3(std::span<const T> values) {
    return group_to_vec<3>(values);
}

template <class T>
std::vector<Eigen::Matrix<T, 2, 1>> group_to_vec2(std::span<const T> values) {
    return group_to_vec<2>(values);
}

}  // namespace tarquen_scene_descriptor::tools::conv
