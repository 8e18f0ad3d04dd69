#include "vorrik_utils/path.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

namespace vorrik_utils::path {

namespace {

namespace fs = std::filesystem;

enum class Kind { Root, Cur, Parent, Normal };

struct Component {
    Kind kind;
    std::string_view name;
    std::size_t offset;  // of the component in the split text

    friend bool operator==(const Component& a, const Component& b) { return a.kind == b.kind && a.name == b.name; }
};

// Components as a path splitter yields them: the root, "." only at the start
// of a relative path, "..", names. Repeated separators, inner "." and a
// trailing separator yield nothing.
std::vector<Component> split(std::string_view text) {
    std::vector<Component> out;
    std::size_t i = 0;
    const auto skip_separators = [&] {
        while (i < text.size() && text[i] == '/') ++i;
    };
    if (!text.empty() && text[0] == '/') {
        out.push_back({Kind::Root, "/", 0});
        skip_separators();
    }
    while (i < text.size()) {
        const std::size_t end = std::min(text.find('/', i), text.size());
        const std::string_view name = text.substr(i, end - i);
        if (name == ".") {
            if (i == 0) out.push_back({Kind::Cur, name, i});
        } else {
            out.push_back({name == ".." ? Kind::Parent : Kind::Normal, name, i});
        }
        i = end;
        skip_separators();
    }
    return out;
}

void push_name(std::string& out, std::string_view name) {
    if (!out.empty() && out.back() != '/') out += '/';
    out += name;
}

std::string join(const std::vector<Component>& components) {
    std::string out;
    for (const Component& c : components) {
        if (c.kind == Kind::Root) {
            out.push_back('/');  // only ever first
        } else {
            push_name(out, c.name);
        }
    }
    return out;
}

// ".." cancels a preceding name, stays after nothing or another "..", and
// vanishes at the root.
void push_lexically(std::vector<Component>& out, const Component& c) {
    switch (c.kind) {
        case Kind::Cur:
            return;
        case Kind::Parent:
            if (out.empty() || out.back().kind == Kind::Parent) {
                out.push_back(c);
            } else if (out.back().kind != Kind::Root) {
                out.pop_back();
            }
            return;
        case Kind::Root:
        case Kind::Normal:
            out.push_back(c);
            return;
    }
}

std::size_t common_prefix(const std::vector<Component>& a, const std::vector<Component>& b) {
    const std::size_t n = std::min(a.size(), b.size());
    std::size_t i = 0;
    while (i < n && a[i] == b[i]) ++i;
    return i;
}

// Both paths relative, as text with backslashes taken for separators.
std::vector<std::string> relative_names(const fs::path& path) {
    std::string text = display(path);
    std::replace(text.begin(), text.end(), '\\', '/');
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i <= text.size()) {
        const std::size_t end = std::min(text.find('/', i), text.size());
        std::string name = text.substr(i, end - i);
        if (name == "..") {
            if (out.empty() || out.back() == "..") {
                out.push_back(std::move(name));
            } else {
                out.pop_back();
            }
        } else if (!name.empty() && name != ".") {
            out.push_back(std::move(name));
        }
        i = end + 1;
    }
    return out;
}

fs::path absolute_copy(const fs::path& path) {
    fs::path out = path;
    to_absolute(out);
    return out;
}

fs::path relative_between_relatives(const fs::path& path, const fs::path& base) {
    const std::vector<std::string> to = relative_names(path);
    const std::vector<std::string> from = relative_names(base);
    std::size_t common = 0;
    while (common < to.size() && common < from.size() && to[common] == from[common]) ++common;
    // The directories behind a remaining ".." of the base cannot be named.
    const bool reachable = std::find(from.begin() + common, from.end(), "..") == from.end();
    std::string out;
    if (reachable) {
        for (std::size_t i = common; i < from.size(); ++i) push_name(out, "..");
        for (std::size_t i = common; i < to.size(); ++i) push_name(out, to[i]);
    }
    if (!out.empty()) return out;
    if (to == from) return {};
    return absolute_copy(path);
}

}  // namespace

std::string os_error_text(const std::error_code& e) { return fmt::format("{} (os error {})", e.message(), e.value()); }

PathError::PathError(fs::path path, std::error_code e, std::string desc)
    : PathError(std::move(path), e, os_error_text(e), std::move(desc)) {}

PathError::PathError(fs::path path, std::error_code e, std::string e_display, std::string desc)
    : Error(fmt::format("{}: {}: {}", desc, display(path), e_display)),
      path_(std::move(path)),
      e_(e),
      e_display_(std::move(e_display)),
      desc_(std::move(desc)) {}

std::string display(const fs::path& path) {
    const std::string& bytes = path.native();
    std::string out;
    out.reserve(bytes.size());
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    std::size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char lead = byte(i);
        std::size_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead < 0x80) {
            length = 1;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        }
        // Valid continuation bytes; a broken sequence is replaced as one
        // maximal part: its lead byte and the continuations that fit.
        std::size_t valid = length == 0 ? 0 : 1;
        while (valid < length && i + valid < bytes.size()) {
            const unsigned char next = byte(i + valid);
            if (next < low || next > high) break;
            low = 0x80;
            high = 0xBF;
            ++valid;
        }
        if (length != 0 && valid == length) {
            out.append(bytes, i, length);
            i += length;
        } else {
            out += "\xEF\xBF\xBD";
            i += std::max<std::size_t>(valid, 1);
        }
    }
    return out;
}

fs::path normalize_path(const fs::path& path) {
    std::vector<Component> out;
    for (const Component& c : split(path.native())) push_lexically(out, c);
    return join(out);
}

fs::path diff_absolute_paths(const fs::path& path, const fs::path& base) {
    const std::string to_text = normalize_path(path).native();
    const std::string from_text = normalize_path(base).native();
    const std::vector<Component> to = split(to_text);
    const std::vector<Component> from = split(from_text);
    const std::size_t common = common_prefix(to, from);
    if (common == 0) return to_text;
    std::string out;
    for (std::size_t i = common; i < from.size(); ++i) push_name(out, "..");
    for (std::size_t i = common; i < to.size(); ++i) {
        if (to[i].kind == Kind::Normal) push_name(out, to[i].name);
    }
    return out.empty() ? fs::path(".") : fs::path(out);
}

fs::path relative_from(const fs::path& path, const fs::path& base) {
    if (path.is_absolute()) return base.is_absolute() ? diff_absolute_paths(path, base) : path;
    if (base.is_absolute()) return absolute_copy(path);
    return relative_between_relatives(path, base);
}

void to_absolute(fs::path& buffer) {
    const std::string& text = buffer.native();
    if (text.empty()) {
        throw PathError({}, std::make_error_code(std::errc::invalid_argument), "cannot make an empty path absolute",
                        "Failed to absolute");
    }
    std::string out;
    if (text.front() == '/') {
        // Exactly two leading separators name an implementation-defined root.
        out = text.starts_with("//") && !text.starts_with("///") ? "//" : "/";
    } else {
        std::error_code e;
        out = fs::current_path(e).native();
        if (e) throw PathError(buffer, e, "Failed to absolute");
    }
    for (const Component& c : split(text)) {
        if (c.kind == Kind::Normal || c.kind == Kind::Parent) push_name(out, c.name);
    }
    if (text.back() == '/' && out.back() != '/') out += '/';
    buffer = std::move(out);
}

fs::path parent_path(const fs::path& path) {
    const std::string& text = path.native();
    const std::vector<Component> components = split(text);
    if (components.empty() || components.back().kind == Kind::Root) panic("Path has no parent: {}", display(path));
    // The text before the last component, without the separators and inner
    // "." that end it; the root stays.
    std::string_view parent = std::string_view(text).substr(0, components.back().offset);
    while (true) {
        while (parent.size() > 1 && parent.back() == '/') parent.remove_suffix(1);
        if (parent.size() >= 2 && parent.substr(parent.size() - 2) == "/.") {
            parent.remove_suffix(1);
        } else {
            break;
        }
    }
    return fs::path(std::string(parent));
}

}  // namespace vorrik_utils::path
