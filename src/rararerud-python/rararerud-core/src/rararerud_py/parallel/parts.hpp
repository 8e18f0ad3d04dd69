#pragma once

// Per-world pieces of caller buffers that travel beside a world view: the
// i-th item belongs to the i-th selected world. Each borrows memory the
// caller owns for the call, and cuts in constant time.

#include <vorrik_utils/error.hpp>

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <tuple>
#include <utility>

namespace rararerud_py::parallel {

/// A flat buffer cut into `chunk_size` elements per world; T may be const.
template <class T>
class Chunked {
public:
    Chunked(std::span<T> data, std::size_t chunk_size) : data_(data), chunk_size_(chunk_size) {}

    std::size_t chunk_size() const noexcept { return chunk_size_; }
    std::size_t len() const noexcept { return chunk_size_ == 0 ? 0 : data_.size() / chunk_size_; }
    std::span<T> item(std::size_t i) const noexcept { return data_.subspan(i * chunk_size_, chunk_size_); }

    std::pair<Chunked, Chunked> split_at(std::size_t mid) const {
        if (mid * chunk_size_ > data_.size()) vorrik_utils::panic("mid > len");
        return {Chunked(data_.first(mid * chunk_size_), chunk_size_),
                Chunked(data_.subspan(mid * chunk_size_), chunk_size_)};
    }

private:
    std::span<T> data_;
    std::size_t chunk_size_;
};

/// Read-only input rows; refuses a zero chunk size and a length that is
/// not a whole number of chunks.
template <class T>
Chunked<const T> chunked_slice(std::span<const T> data, std::size_t chunk_size) {
    if (chunk_size == 0) vorrik_utils::panic("assertion failed: chunk_size > 0");
    if (data.size() % chunk_size != 0) {
        vorrik_utils::panic(" data length {} is not divisible by chunk size {}", data.size(), chunk_size);
    }
    return Chunked<const T>(data, chunk_size);
}

/// Writable output rows; a length that is not a whole number of chunks is refused.
template <class T>
Chunked<T> chunked_slice_mut(std::span<T> data, std::size_t chunk_size) {
    if (chunk_size == 0 ? !data.empty() : data.size() % chunk_size != 0) {
        vorrik_utils::panic("assertion failed: data.len().is_multiple_of(chunk_size)");
    }
    return Chunked<T>(data, chunk_size);
}

/// One value per world at a fixed stride, read in place.
template <class T>
class StridedSlice {
public:
    StridedSlice(const T* data, std::size_t len, std::ptrdiff_t stride) : data_(data), len_(len), stride_(stride) {}

    std::size_t chunk_size() const noexcept { return 1; }
    std::size_t len() const noexcept { return len_; }
    T item(std::size_t i) const noexcept { return data_[static_cast<std::ptrdiff_t>(i) * stride_]; }

    std::pair<StridedSlice, StridedSlice> split_at(std::size_t mid) const {
        if (mid > len_) vorrik_utils::panic("assertion failed: index <= self.len_of(axis)");
        const T* right = mid == len_ ? data_ : data_ + static_cast<std::ptrdiff_t>(mid) * stride_;
        return {StridedSlice(data_, mid, stride_), StridedSlice(right, len_ - mid, stride_)};
    }

private:
    const T* data_;
    std::size_t len_;
    std::ptrdiff_t stride_;
};

/// One row of N values per world, rows and columns at their own strides.
template <class T, std::size_t N>
class StridedRows {
public:
    StridedRows(const T* data, std::size_t rows, std::size_t cols, std::ptrdiff_t row_stride, std::ptrdiff_t col_stride)
        : data_(data), rows_(rows), cols_(cols), row_stride_(row_stride), col_stride_(col_stride) {
        if (cols < N) vorrik_utils::panic("a row holds {} values, {} are needed", cols, N);
    }

    std::size_t chunk_size() const noexcept { return N; }
    std::size_t len() const noexcept { return rows_; }
    std::array<T, N> item(std::size_t i) const noexcept {
        std::array<T, N> row;
        const T* start = data_ + static_cast<std::ptrdiff_t>(i) * row_stride_;
        for (std::size_t c = 0; c < N; ++c) row[c] = start[static_cast<std::ptrdiff_t>(c) * col_stride_];
        return row;
    }

    std::pair<StridedRows, StridedRows> split_at(std::size_t mid) const {
        if (mid > rows_) vorrik_utils::panic("assertion failed: index <= self.len_of(axis)");
        const T* right = mid == rows_ ? data_ : data_ + static_cast<std::ptrdiff_t>(mid) * row_stride_;
        return {StridedRows(data_, mid, cols_, row_stride_, col_stride_),
                StridedRows(right, rows_ - mid, cols_, row_stride_, col_stride_)};
    }

private:
    const T* data_;
    std::size_t rows_;
    std::size_t cols_;
    std::ptrdiff_t row_stride_;
    std::ptrdiff_t col_stride_;
};

/// Several parts travelling as one; its item is the tuple of their items.
template <class... Parts>
class Zip {
public:
    explicit Zip(Parts... parts) : parts_(std::move(parts)...) {}

    std::size_t chunk_size() const noexcept {
        return std::apply([](const auto&... p) { return std::min({p.chunk_size()...}); }, parts_);
    }
    std::size_t len() const noexcept { return std::get<0>(parts_).len(); }
    auto item(std::size_t i) const {
        return std::apply([i](const auto&... p) { return std::make_tuple(p.item(i)...); }, parts_);
    }
    std::pair<Zip, Zip> split_at(std::size_t mid) const {
        return std::apply(
            [mid](const auto&... p) {
                auto halves = std::make_tuple(p.split_at(mid)...);
                return std::apply([](const auto&... h) { return std::pair{Zip(h.first...), Zip(h.second...)}; },
                                  halves);
            },
            parts_);
    }
    const std::tuple<Parts...>& parts() const noexcept { return parts_; }

private:
    std::tuple<Parts...> parts_;
};

}  // namespace rararerud_py::parallel
