#pragma once

// Four-lane single-precision values, their 32-bit integer lanes and lane
// masks, and eight-lane values for comparisons over long rows. One pair of
// shapes per lane; lanes never mix. All SSE/AVX intrinsics of the collision
// code live in this header.
//
// NaN rules: `min` and `max` return the other operand when one operand is NaN
// (NaN only when both are); `clamp(x, lo, hi)` is max(lo, min(x, hi)), the
// upper bound applied first. No fused multiply-add is used.

#include <immintrin.h>

#include <array>
#include <cstdint>

namespace lanes {

/// A per-lane truth value: all 32 bits set for true, zero for false.
struct Mask4 {
    __m128 bits = _mm_setzero_ps();

    Mask4() = default;
    explicit Mask4(__m128 bits) : bits(bits) {}

    static Mask4 splat(bool value) { return value ? Mask4(_mm_castsi128_ps(_mm_set1_epi32(-1))) : Mask4(); }
    static Mask4 from_lanes(bool l0, bool l1, bool l2, bool l3) {
        return Mask4(_mm_castsi128_ps(_mm_setr_epi32(-int(l0), -int(l1), -int(l2), -int(l3))));
    }
    /// Lanes 0 .. count - 1 set.
    static Mask4 first_lanes(std::size_t count) { return from_lanes(count > 0, count > 1, count > 2, count > 3); }

    /// Bit i set when lane i is set.
    int bitmask() const { return _mm_movemask_ps(bits); }
    bool lane(int i) const { return (bitmask() >> i) & 1; }
    bool any() const { return bitmask() != 0; }
    bool all() const { return bitmask() == 0xf; }
    bool none() const { return bitmask() == 0; }

    friend Mask4 operator&(Mask4 a, Mask4 b) { return Mask4(_mm_and_ps(a.bits, b.bits)); }
    friend Mask4 operator|(Mask4 a, Mask4 b) { return Mask4(_mm_or_ps(a.bits, b.bits)); }
    friend Mask4 operator^(Mask4 a, Mask4 b) { return Mask4(_mm_xor_ps(a.bits, b.bits)); }
    friend Mask4 operator~(Mask4 a) { return a ^ splat(true); }
    /// `a` and not `b`.
    friend Mask4 and_not(Mask4 a, Mask4 b) { return Mask4(_mm_andnot_ps(b.bits, a.bits)); }
};

struct F32x4 {
    __m128 v = _mm_setzero_ps();

    F32x4() = default;
    explicit F32x4(__m128 v) : v(v) {}

    static F32x4 splat(float value) { return F32x4(_mm_set1_ps(value)); }
    static F32x4 from_lanes(float l0, float l1, float l2, float l3) { return F32x4(_mm_setr_ps(l0, l1, l2, l3)); }
    static F32x4 from_array(const std::array<float, 4>& values) { return F32x4(_mm_loadu_ps(values.data())); }
    /// Four consecutive floats from `at`, which need not be aligned.
    static F32x4 load(const float* at) { return F32x4(_mm_loadu_ps(at)); }

    std::array<float, 4> to_array() const {
        std::array<float, 4> out;
        _mm_storeu_ps(out.data(), v);
        return out;
    }
    float lane(int i) const { return v[i]; }
    void set_lane(int i, float value) { v[i] = value; }

    friend F32x4 operator+(F32x4 a, F32x4 b) { return F32x4(_mm_add_ps(a.v, b.v)); }
    friend F32x4 operator-(F32x4 a, F32x4 b) { return F32x4(_mm_sub_ps(a.v, b.v)); }
    friend F32x4 operator*(F32x4 a, F32x4 b) { return F32x4(_mm_mul_ps(a.v, b.v)); }
    friend F32x4 operator/(F32x4 a, F32x4 b) { return F32x4(_mm_div_ps(a.v, b.v)); }
    friend F32x4 operator-(F32x4 a) { return F32x4(_mm_xor_ps(a.v, _mm_set1_ps(-0.0f))); }
    F32x4& operator+=(F32x4 b) { return *this = *this + b; }
    F32x4& operator-=(F32x4 b) { return *this = *this - b; }
    F32x4& operator*=(F32x4 b) { return *this = *this * b; }

    // Ordered comparisons: false in a lane where either operand is NaN; `!=` is true there.
    friend Mask4 operator<(F32x4 a, F32x4 b) { return Mask4(_mm_cmp_ps(a.v, b.v, _CMP_LT_OQ)); }
    friend Mask4 operator<=(F32x4 a, F32x4 b) { return Mask4(_mm_cmp_ps(a.v, b.v, _CMP_LE_OQ)); }
    friend Mask4 operator>(F32x4 a, F32x4 b) { return Mask4(_mm_cmp_ps(a.v, b.v, _CMP_GT_OQ)); }
    friend Mask4 operator>=(F32x4 a, F32x4 b) { return Mask4(_mm_cmp_ps(a.v, b.v, _CMP_GE_OQ)); }
    friend Mask4 operator==(F32x4 a, F32x4 b) { return Mask4(_mm_cmp_ps(a.v, b.v, _CMP_EQ_OQ)); }
    friend Mask4 operator!=(F32x4 a, F32x4 b) { return Mask4(_mm_cmp_ps(a.v, b.v, _CMP_NEQ_UQ)); }
};

inline F32x4 select(Mask4 mask, F32x4 if_true, F32x4 if_false) {
    return F32x4(_mm_blendv_ps(if_false.v, if_true.v, mask.bits));
}

/// Four rows of four lanes turned into four columns: lane j of row i ends
/// up in lane i of row j.
inline void transpose(F32x4& r0, F32x4& r1, F32x4& r2, F32x4& r3) { _MM_TRANSPOSE4_PS(r0.v, r1.v, r2.v, r3.v); }

/// Lanes 1, 2, 3 of `a` moved down into lanes 0, 1, 2 (lane 3 keeps lane 3):
/// the last three of four floats loaded from one float before them.
inline F32x4 drop_first_lane(F32x4 a) { return F32x4(_mm_permute_ps(a.v, _MM_SHUFFLE(3, 3, 2, 1))); }

inline Mask4 is_nan(F32x4 a) { return Mask4(_mm_cmp_ps(a.v, a.v, _CMP_UNORD_Q)); }

/// The smaller lane; the other operand where one is NaN.
inline F32x4 min(F32x4 a, F32x4 b) {
    // _mm_min_ps answers its second operand whenever either is NaN.
    return select(is_nan(b), a, F32x4(_mm_min_ps(a.v, b.v)));
}

/// The larger lane; the other operand where one is NaN.
inline F32x4 max(F32x4 a, F32x4 b) { return select(is_nan(b), a, F32x4(_mm_max_ps(a.v, b.v))); }

/// Per lane what `std::min(a, b)` gives: b where b < a, else a (a on ties
/// and wherever either is NaN).
inline F32x4 std_min(F32x4 a, F32x4 b) { return F32x4(_mm_min_ps(b.v, a.v)); }

/// Per lane what `std::max(a, b)` gives: b where a < b, else a.
inline F32x4 std_max(F32x4 a, F32x4 b) { return F32x4(_mm_max_ps(b.v, a.v)); }

/// max(lo, min(x, hi)): the upper bound first.
inline F32x4 clamp(F32x4 x, F32x4 lo, F32x4 hi) { return max(lo, min(x, hi)); }

inline F32x4 abs(F32x4 a) { return F32x4(_mm_andnot_ps(_mm_set1_ps(-0.0f), a.v)); }
/// Rounded down and up to whole numbers, as `std::floor` and `std::ceil` per lane.
inline F32x4 floor(F32x4 a) { return F32x4(_mm_round_ps(a.v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC)); }
inline F32x4 ceil(F32x4 a) { return F32x4(_mm_round_ps(a.v, _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC)); }
inline F32x4 sqrt(F32x4 a) { return F32x4(_mm_sqrt_ps(a.v)); }

/// A per-lane truth value over eight lanes, for tests run over long rows.
struct Mask8 {
    __m256 bits = _mm256_setzero_ps();

    Mask8() = default;
    explicit Mask8(__m256 bits) : bits(bits) {}

    /// Bit i set when lane i is set.
    int bitmask() const { return _mm256_movemask_ps(bits); }

    friend Mask8 operator&(Mask8 a, Mask8 b) { return Mask8(_mm256_and_ps(a.bits, b.bits)); }
};

/// Eight single-precision lanes; the comparisons follow `F32x4`'s.
struct F32x8 {
    __m256 v = _mm256_setzero_ps();

    F32x8() = default;
    explicit F32x8(__m256 v) : v(v) {}

    static F32x8 splat(float value) { return F32x8(_mm256_set1_ps(value)); }
    /// Eight consecutive floats from `at`, which need not be aligned.
    static F32x8 load(const float* at) { return F32x8(_mm256_loadu_ps(at)); }

    float lane(int i) const { return v[i]; }

    friend Mask8 operator<(F32x8 a, F32x8 b) { return Mask8(_mm256_cmp_ps(a.v, b.v, _CMP_LT_OQ)); }
};

/// Four unsigned 32-bit lanes (feature ids).
struct U32x4 {
    __m128i v = _mm_setzero_si128();

    U32x4() = default;
    explicit U32x4(__m128i v) : v(v) {}

    static U32x4 splat(std::uint32_t value) { return U32x4(_mm_set1_epi32(static_cast<int>(value))); }
    static U32x4 from_lanes(std::uint32_t l0, std::uint32_t l1, std::uint32_t l2, std::uint32_t l3) {
        return U32x4(
            _mm_setr_epi32(static_cast<int>(l0), static_cast<int>(l1), static_cast<int>(l2), static_cast<int>(l3)));
    }

    std::array<std::uint32_t, 4> to_array() const {
        std::array<std::uint32_t, 4> out;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out.data()), v);
        return out;
    }
    std::uint32_t lane(int i) const { return to_array()[static_cast<std::size_t>(i)]; }
    void set_lane(int i, std::uint32_t value) {
        auto values = to_array();
        values[static_cast<std::size_t>(i)] = value;
        v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values.data()));
    }

    friend Mask4 operator==(U32x4 a, U32x4 b) { return Mask4(_mm_castsi128_ps(_mm_cmpeq_epi32(a.v, b.v))); }
};

/// Whole-number lanes in 0 … 2³¹ − 1 as integers (other lanes give no
/// meaningful value).
inline U32x4 to_u32(F32x4 whole) { return U32x4(_mm_cvttps_epi32(whole.v)); }

inline U32x4 select(Mask4 mask, U32x4 if_true, U32x4 if_false) {
    return U32x4(_mm_castps_si128(_mm_blendv_ps(_mm_castsi128_ps(if_false.v), _mm_castsi128_ps(if_true.v), mask.bits)));
}

inline Mask4 select(Mask4 mask, Mask4 if_true, Mask4 if_false) {
    return Mask4(_mm_blendv_ps(if_false.bits, if_true.bits, mask.bits));
}

}  // namespace lanes
