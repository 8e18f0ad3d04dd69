#include "scene_form.hpp"

#include "json_source.hpp"
#include "msgpack_source.hpp"

#include "tarquen_scene_descriptor/io/error.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace tarquen_scene_descriptor::io {
namespace {

bool is_tsdx_key(std::string_view key) { return key == "includes" || key == "tsd"; }

bool shaped_like_tsdx(Source& source) {
    const Tag top = source.peek();
    if (top == Tag::Array) {
        const std::size_t count = source.begin_seq();
        return source.seq_next(0, count) && source.peek() == Tag::Array;
    }
    if (top != Tag::Map) return false;
    const std::size_t count = source.begin_map();
    for (std::size_t i = 0; source.map_next(i, count); ++i) {
        const Tag key = source.peek();
        if (key == Tag::Str || key == Tag::Bin) {
            if (is_tsdx_key(source.read_key("field identifier").bytes)) return true;
        } else {
            source.skip();
        }
        source.after_key();
        source.skip();
    }
    return false;
}

/// A scan of the top keys of a JSON object that only matches brackets and
/// string quotes inside the values, far cheaper than skipping them as
/// values; the reader checks them afterwards. Empty where the scan cannot
/// tell: a key with escapes, or text that ends early.
class TopKeyScan {
public:
    explicit TopKeyScan(std::string_view text) : text_(text) {}

    std::optional<bool> names_tsdx_key() {
        if (next() != '{') return std::nullopt;
        ++pos_;
        if (next() == '}') return false;
        while (true) {
            if (next() != '"') return std::nullopt;
            const std::size_t start = ++pos_;
            while (pos_ < text_.size() && text_[pos_] != '"' && text_[pos_] != '\\') ++pos_;
            if (pos_ >= text_.size() || text_[pos_] == '\\') return std::nullopt;
            if (is_tsdx_key(text_.substr(start, pos_ - start))) return true;
            ++pos_;
            if (next() != ':') return std::nullopt;
            ++pos_;
            const int end = skip_value();
            if (end == '}') return false;
            if (end != ',') return std::nullopt;
            ++pos_;
        }
    }

private:
    /// The first character after blanks, or -1 at the end.
    int next() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\n' || text_[pos_] == '\t' || text_[pos_] == '\r')) {
            ++pos_;
        }
        return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_]) : -1;
    }

    /// Moves to the `,` or `}` that ends the value ahead at the top level
    /// and gives it, or -1 at the end of the text.
    int skip_value() {
        std::size_t depth = 0;
        for (; pos_ < text_.size(); ++pos_) {
            const char c = text_[pos_];
            if (c == '"') {
                for (++pos_; pos_ < text_.size() && text_[pos_] != '"'; ++pos_) {
                    if (text_[pos_] == '\\') ++pos_;
                }
            } else if (c == '[' || c == '{') {
                ++depth;
            } else if (c == ']' || c == '}') {
                if (depth == 0) return c;
                --depth;
            } else if (c == ',' && depth == 0) {
                return c;
            }
        }
        return -1;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

/// The same scan over MessagePack: every length is written ahead, so the
/// values are passed over by their sizes without being decoded.
class MsgpackTopKeyScan {
public:
    explicit MsgpackTopKeyScan(std::string_view bytes) : bytes_(bytes) {}

    std::optional<bool> names_tsdx_key() {
        const std::optional<std::uint64_t> entries = map_entries();
        if (!entries) return std::nullopt;
        for (std::uint64_t i = 0; i < *entries; ++i) {
            if (const std::optional<std::uint64_t> length = text_length()) {
                if (*length > bytes_.size() - pos_) return std::nullopt;
                if (is_tsdx_key(bytes_.substr(pos_, *length))) return true;
                pos_ += *length;
            } else if (!skip(1)) {
                return std::nullopt;
            }
            if (!skip(1)) return std::nullopt;
        }
        return false;
    }

private:
    std::optional<std::uint64_t> big_endian(std::size_t width) {
        if (width > bytes_.size() - pos_) return std::nullopt;
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < width; ++i) value = value << 8 | static_cast<std::uint8_t>(bytes_[pos_++]);
        return value;
    }

    std::optional<std::uint64_t> map_entries() {
        const auto m = big_endian(1);
        if (!m) return std::nullopt;
        if (*m >= 0x80 && *m <= 0x8f) return *m & 0x0f;
        if (*m == 0xde) return big_endian(2);
        if (*m == 0xdf) return big_endian(4);
        return std::nullopt;
    }

    /// The length of a text or bin key ahead, its marker taken; nothing
    /// taken for any other value.
    std::optional<std::uint64_t> text_length() {
        if (pos_ >= bytes_.size()) return std::nullopt;
        const auto m = static_cast<std::uint8_t>(bytes_[pos_]);
        const std::size_t width = m == 0xc4 || m == 0xd9 ? 1 : m == 0xc5 || m == 0xda ? 2 : m == 0xc6 || m == 0xdb ? 4 : 0;
        if (m >= 0xa0 && m <= 0xbf) {
            ++pos_;
            return m & 0x1f;
        }
        if (width == 0) return std::nullopt;
        ++pos_;
        return big_endian(width);
    }

    /// Passes over `count` values; false where the bytes end first or hold
    /// the reserved marker.
    bool skip(std::uint64_t count) {
        while (count > 0) {
            --count;
            const auto m = big_endian(1);
            if (!m) return false;
            std::optional<std::uint64_t> payload = 0;
            if (*m <= 0x7f || *m >= 0xe0 || *m == 0xc0 || *m == 0xc2 || *m == 0xc3) continue;
            if (*m <= 0x8f) {
                count += 2 * (*m & 0x0f);
                continue;
            }
            if (*m <= 0x9f) {
                count += *m & 0x0f;
                continue;
            }
            if (*m <= 0xbf) {
                payload = *m & 0x1f;
            } else {
                switch (*m) {
                    case 0xc4: case 0xd9: payload = big_endian(1); break;
                    case 0xc5: case 0xda: payload = big_endian(2); break;
                    case 0xc6: case 0xdb: payload = big_endian(4); break;
                    case 0xc7: payload = big_endian(1); if (payload) ++*payload; break;
                    case 0xc8: payload = big_endian(2); if (payload) ++*payload; break;
                    case 0xc9: payload = big_endian(4); if (payload) ++*payload; break;
                    case 0xca: payload = 4; break;
                    case 0xcb: payload = 8; break;
                    case 0xcc: case 0xd0: payload = 1; break;
                    case 0xcd: case 0xd1: payload = 2; break;
                    case 0xce: case 0xd2: payload = 4; break;
                    case 0xcf: case 0xd3: payload = 8; break;
                    case 0xd4: payload = 2; break;
                    case 0xd5: payload = 3; break;
                    case 0xd6: payload = 5; break;
                    case 0xd7: payload = 9; break;
                    case 0xd8: payload = 17; break;
                    case 0xdc:
                    case 0xdd:
                    case 0xde:
                    case 0xdf: {
                        const auto entries = big_endian(*m == 0xdc || *m == 0xde ? 2 : 4);
                        if (!entries) return false;
                        count += (*m >= 0xde ? 2 : 1) * *entries;
                        continue;
                    }
                    default: return false;
                }
            }
            if (!payload || *payload > bytes_.size() - pos_) return false;
            pos_ += *payload;
        }
        return true;
    }

    std::string_view bytes_;
    std::size_t pos_ = 0;
};

}  // namespace

bool shaped_like_tsdx(std::string_view bytes, Format format) {
    const std::optional<bool> decided = format == Format::Json ? TopKeyScan(bytes).names_tsdx_key()
                                                                : MsgpackTopKeyScan(bytes).names_tsdx_key();
    if (decided) return *decided;
    try {
        if (format == Format::Json) {
            JsonSource source(bytes, kJsonDepthLimit);
            return shaped_like_tsdx(source);
        }
        MsgpackSource source(bytes, kMsgpackDepthBudget);
        return shaped_like_tsdx(source);
    } catch (const ReadError&) {
        return false;
    }
}

}  // namespace tarquen_scene_descriptor::io
