#pragma once

// Unpacks the 64-bit value representations of a crate file: bit 63 marks an
// array, bit 62 a value inlined in the 48-bit payload, bit 61 a compressed
// array; bits 48-55 hold the type id; otherwise the payload is a file offset.

#include "crate_tables.hpp"
#include "usd_reader/layer.hpp"

#include <cstdint>

namespace usd_reader::crate {

class ValueReader {
public:
    ValueReader(const Source& source, const Tables& tables);

    Value unpack(std::uint64_t rep) { return unpack(rep, 0); }
    /// Time samples: the times and one value each.
    std::vector<TimeSample> time_samples(std::uint64_t rep);
    static std::uint32_t type_of(std::uint64_t rep) { return static_cast<std::uint32_t>((rep >> 48) & 0xff); }

private:
    Value unpack(std::uint64_t rep, std::size_t depth);
    Value inlined(std::uint32_t type, std::uint32_t payload);
    Value array(std::uint32_t type, bool compressed, std::uint64_t offset);
    Value structured(std::uint32_t type, Cursor& cursor, std::size_t depth);
    Value nested(Cursor& cursor, std::size_t depth);
    void element(Value& value, std::uint32_t type, Cursor& cursor);
    std::string string_at(Cursor& cursor);
    std::string token_at(Cursor& cursor);
    std::string path_at(Cursor& cursor);
    void spend(const Cursor& cursor, std::uint64_t bytes);

    const Source& source_;
    const Tables& tables_;
    std::uint64_t budget_;
};

}  // namespace usd_reader::crate
