#include "scene_form.hpp"

#include "json_source.hpp"
#include "msgpack_source.hpp"

#include "tarquen_scene_descriptor/io/error.hpp"

#include <cstddef>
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

}  // namespace

bool shaped_like_tsdx(std::string_view bytes, Format format) {
    if (format == Format::Json) {
        if (const auto decided = TopKeyScan(bytes).names_tsdx_key()) return *decided;
    }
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
