/*
 * Reads the solver dump settings from environment variables and decides which solver calls they
 * select. The config is built in from_lookup, which takes the lookup as a function, and
 * solver_dump_config feeds it the real environment once and keeps the result for the whole
 * process. Without a directory nothing is selected; each other filter narrows the choice only when
 * it holds a usable value.
 */
#include "rararerud_core/solver/dump.hpp"

#include <vorrik_utils/utf8.hpp>

#include <algorithm>
#include <cstdlib>

namespace rararerud_core::solver {

namespace {

// The variable's value when it is set and valid text.
std::optional<std::string_view> text_variable(const std::function<const char*(const char*)>& lookup, const char* name) {
    const char* value = lookup(name);
    if (value == nullptr) return std::nullopt;
    const std::string_view text(value);
    // Invalid UTF-8 counts as unset, so a garbled filter falls away instead of matching nothing.
    if (!vorrik_utils::is_utf8(text)) return std::nullopt;
    return text;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

// Calls `item` with every trimmed piece of `text` split at ",".
template <class Item>
void for_each_item(std::string_view text, Item&& item) {
    // The body runs before the end test, so an empty text still yields one empty item. "3, 5,,7"
    // gives "3", "5", "" and "7"; callers drop the empty ones.
    while (true) {
        const std::size_t comma = text.find(',');
        item(trim(text.substr(0, comma)));
        if (comma == std::string_view::npos) return;
        text.remove_prefix(comma + 1);
    }
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

// Accepts decimal digits with at most one leading "+", and no spaces. "+7" gives 7, while "+",
// "-1" and "18446744073709551616", one past the largest 64-bit value, give nothing.
std::optional<std::uint64_t> parse_dump_number(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        if (__builtin_mul_overflow(value, 10u, &value) ||
            __builtin_add_overflow(value, std::uint64_t(c - '0'), &value)) {
            return std::nullopt;
        }
    }
    return value;
}

SolverDumpConfig SolverDumpConfig::from_lookup(const std::function<const char*(const char*)>& lookup) {
    SolverDumpConfig config;
    const char* directory = lookup("RARARERUD_SOLVER_DUMP_DIR");
    if (directory == nullptr) return config;
    // Taken byte for byte, with no UTF-8 check. A variable that is set but empty still engages the
    // directory.
    config.directory = std::string(directory);
    // A limit that does not parse leaves no limit at all. The text is not trimmed here, unlike the
    // list items below.
    if (auto text = text_variable(lookup, "RARARERUD_SOLVER_DUMP_LIMIT")) config.limit = parse_dump_number(*text);
    if (auto text = text_variable(lookup, "RARARERUD_SOLVER_DUMP_SCENE")) config.scene = std::string(*text);
    if (auto text = text_variable(lookup, "RARARERUD_SOLVER_DUMP_SEQUENCES")) {
        std::vector<std::uint64_t> list;
        for_each_item(*text, [&](std::string_view item) {
            if (auto number = parse_dump_number(item)) list.push_back(*number);
        });
        // A list without one valid number stays unset, which lets every sequence through rather
        // than none.
        if (!list.empty()) config.sequences = std::move(list);
    }
    if (auto text = text_variable(lookup, "RARARERUD_SOLVER_DUMP_SOLVERS")) {
        std::vector<std::string> list;
        for_each_item(*text, [&](std::string_view item) {
            if (!item.empty()) list.emplace_back(item);
        });
        if (!list.empty()) config.solvers = std::move(list);
    }
    return config;
}

bool SolverDumpConfig::selects(std::uint64_t sequence, SolverType type) const {
    if (!directory) return false;
    // The limit is exclusive: 3 lets sequences 0, 1 and 2 through, and 0 lets none through.
    if (limit && sequence >= *limit) return false;
    if (sequences && std::find(sequences->begin(), sequences->end(), sequence) == sequences->end()) return false;
    if (solvers) {
        const std::string_view name = debug_name(type);
        return std::any_of(solvers->begin(), solvers->end(),
                           [&](const std::string& s) { return equal_ignoring_ascii_case(s, name); });
    }
    return true;
}

const SolverDumpConfig& solver_dump_config() {
    // Initialised on the first call, also when threads race for it, so later changes to the
    // environment go unnoticed.
    static const SolverDumpConfig config =
        SolverDumpConfig::from_lookup([](const char* name) -> const char* { return std::getenv(name); });
    return config;
}

}  // namespace rararerud_core::solver
