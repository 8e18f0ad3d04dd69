#pragma once

// Writes layer records as USDC crate files, for tests, benchmarks and fuzz
// seeds. Written from the format description apart from the reader and
// sharing no code with it but liblz4.

#include "usd_reader/layer.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace usd_fixtures {

/// How float, double and half arrays of 16 elements or more are written
/// when the version allows compression: as integers ('i') where every
/// element is a whole number, else raw; or through a lookup table ('t').
enum class FloatArrays : std::uint8_t { Raw, IntegerCoded, LookupTable };

struct CrateOptions {
    std::uint8_t minor = 8;  // versions 0.4.0, 0.7.0 and 0.8.0
    bool compress_integer_arrays = true;
    FloatArrays float_arrays = FloatArrays::LookupTable;
};

std::string write_crate(const usd_reader::Layer& layer, const CrateOptions& options = {});

/// The USDA text parsed and written as a crate file.
std::string usda_to_usdc(std::string_view usda, const CrateOptions& options = {});

/// The integer coding of the format before LZ4: the most common delta, the
/// 2-bit codes, then the deltas that are not the common one.
std::string encode_integers(const std::vector<std::int32_t>& values);

}  // namespace usd_fixtures
