/*
 * Loads the structural tables of a USDC file: tokens, strings, fields, field sets, paths and
 * specs. The bootstrap gives the version and the offset of the table of contents, which gives a
 * byte range for each section. The sections are then decoded in a fixed order into one shared
 * Tables object, because later ones hold indexes into earlier ones and are checked against their
 * sizes. A failed check throws, so the caller gets either complete tables or none. Path text is
 * rebuilt on demand from the parent links.
 */
#include "crate_tables.hpp"

#include "usd_reader/error.hpp"

#include <algorithm>
#include <array>
#include <fmt/format.h>

namespace usd_reader::crate {
namespace {

constexpr std::uint64_t bootstrap_size = 88;
// Appears as -1 in the signed integer stream and becomes this value after the cast to unsigned.
constexpr std::uint32_t end_of_field_set = ~std::uint32_t{0};
// The position of a name here is also its index in the ranges and in the calls made by
// read_tables, so these must change together.
constexpr std::array<std::string_view, 6> section_names = {"TOKENS", "STRINGS", "FIELDS", "FIELDSETS", "PATHS", "SPECS"};

// Half-open: end is the first byte after the section.
struct Range {
    std::uint64_t start = 0, end = 0;
};

Version read_bootstrap(const Source& source, std::uint64_t& toc_offset) {
    Cursor cursor(source, "bootstrap", 0, source.bytes.size());
    if (source.bytes.size() < bootstrap_size) cursor.fail("file shorter than the 88-byte bootstrap");
    if (cursor.take(8) != "PXR-USDC") cursor.fail("bad identifier");
    const auto version = cursor.take(8);
    const Version v{static_cast<std::uint8_t>(version[0]), static_cast<std::uint8_t>(version[1]),
                    static_cast<std::uint8_t>(version[2])};
    // Accepts 0.4.0 up to and including 0.10.0, so 0.3.9 and 0.10.1 are both refused. The major
    // number needs its own test because at_least looks only at minor and patch.
    if (v.major != 0 || !v.at_least(4, 0) || (v.minor > 10 || (v.minor == 10 && v.patch > 0)))
        throw ReaderError(fmt::format("unsupported USDC version {}.{}.{} in {}", v.major, v.minor, v.patch, source.file));
    toc_offset = cursor.read<std::uint64_t>();
    return v;
}

std::array<Range, 6> read_table_of_contents(const Source& source, std::uint64_t offset) {
    Cursor cursor(source, "table of contents", 0, source.bytes.size());
    if (offset < bootstrap_size) cursor.fail(fmt::format("offset {} inside the bootstrap", offset));
    cursor.seek(offset);
    // Each entry takes 32 bytes: a 16-byte name, then a start and a size of 8 bytes each.
    const auto count = cursor.read_count(32);
    std::array<Range, 6> ranges{};
    std::array<bool, 6> seen{};
    for (std::uint64_t i = 0; i < count; ++i) {
        const auto raw = cursor.take(16);
        // A name that fills all 16 bytes has no terminator; find then returns npos and min keeps
        // the whole field.
        const auto name = raw.substr(0, std::min(raw.find('\0'), raw.size()));
        const auto start = cursor.read<std::uint64_t>();
        const auto size = cursor.read<std::uint64_t>();
        // The start is tested before it is subtracted, so the subtraction can't wrap, and start +
        // size below can't overflow.
        if (start < bootstrap_size || start > source.bytes.size() || size > source.bytes.size() - start)
            cursor.fail(fmt::format("section {} outside the file", name));
        const auto known = std::find(section_names.begin(), section_names.end(), name);
        // Unknown sections are skipped, but only after their range has passed the check above.
        if (known == section_names.end()) continue;
        const auto k = static_cast<std::size_t>(known - section_names.begin());
        if (seen[k]) cursor.fail(fmt::format("section {} listed twice", name));
        seen[k] = true;
        ranges[k] = {start, start + size};
    }
    for (std::size_t k = 0; k < ranges.size(); ++k) {
        if (!seen[k]) cursor.fail(fmt::format("missing section {}", section_names[k]));
        // Compares with earlier sections only, which covers each pair once, and those are already
        // known to be present. Ranges that merely touch, such as 88 to 100 and 100 to 120, don't
        // overlap.
        for (std::size_t j = 0; j < k; ++j)
            if (ranges[k].start < ranges[j].end && ranges[j].start < ranges[k].end)
                cursor.fail(fmt::format("sections {} and {} overlap", section_names[j], section_names[k]));
    }
    return ranges;
}

void read_tokens(Cursor cursor, Tables& tables) {
    const auto count = cursor.read<std::uint64_t>();
    const auto size = cursor.read<std::uint64_t>();
    const auto compressed = cursor.read<std::uint64_t>();
    if (compressed > cursor.remaining()) cursor.fail("compressed tokens extend past the section");
    // Each token needs at least its terminating zero byte, so there can't be more tokens than
    // bytes of text. This also bounds the reserve below.
    if (count > size) cursor.fail(fmt::format("count {} larger than the bytes", count));
    const auto text = decompress(cursor, cursor.take(compressed), size);
    tables.tokens.reserve(count);
    std::size_t pos = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        // Tokens lie end to end: the text a, zero, b, c, zero holds "a" at 0 and "bc" at 2. An
        // empty token is accepted here, though read_paths refuses one as a path element.
        const auto end = text.find('\0', pos);
        if (end == std::string::npos) cursor.fail(fmt::format("{} tokens found, {} declared", i, count));
        tables.tokens.emplace_back(text, pos, end - pos);
        pos = end + 1;
    }
}

void check_index(const Cursor& cursor, std::uint64_t index, std::size_t size, std::string_view what) {
    if (index >= size) cursor.fail(fmt::format("{} index {} out of range ({} entries)", what, index, size));
}

// Each string is stored as a token index, so the tokens must be loaded first.
void read_strings(Cursor cursor, Tables& tables) {
    const auto count = cursor.read_count(4);
    tables.strings.resize(count);
    for (auto& s : tables.strings) {
        s = cursor.read<std::uint32_t>();
        check_index(cursor, s, tables.tokens.size(), "token");
    }
}

void read_fields(Cursor cursor, Tables& tables) {
    const auto count = cursor.read<std::uint64_t>();
    const auto tokens = read_compressed_ints32(cursor, count);
    const auto compressed = cursor.read<std::uint64_t>();
    if (compressed > cursor.remaining()) cursor.fail("compressed values extend past the section");
    // Must come before count * 8, which could otherwise wrap to a small size that no longer
    // matches the loop below.
    if (count > max_block_size / 8) cursor.fail(fmt::format("count {} larger than the bytes", count));
    const auto reps = decompress(cursor, cursor.take(compressed), count * 8);
    tables.fields.resize(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        // A negative index turns into a very large unsigned one, so the single upper bound in
        // check_index refuses it too. The other readers rely on the same cast.
        const auto token = static_cast<std::uint32_t>(tokens[i]);
        check_index(cursor, token, tables.tokens.size(), "token");
        tables.fields[i].token = token;
        // The 8-byte value is copied as it stands and not interpreted here.
        std::memcpy(&tables.fields[i].rep, reps.data() + i * 8, 8);
    }
}

// The sets share one flat list, each closed by the end marker. For 0, 1, end, 2, end, the first
// set starts at position 0 and the second at 3.
void read_field_sets(Cursor cursor, Tables& tables) {
    const auto count = cursor.read<std::uint64_t>();
    const auto ints = read_compressed_ints32(cursor, count);
    tables.field_sets.resize(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        const auto field = static_cast<std::uint32_t>(ints[i]);
        if (field != end_of_field_set) check_index(cursor, field, tables.fields.size(), "field");
        tables.field_sets[i] = field;
    }
    // With an end marker in last place, a walk from any valid position meets one before running
    // off the list.
    if (count && tables.field_sets.back() != end_of_field_set) cursor.fail("last field set has no end");
}

// Rebuilds the path tree with an explicit stack: each entry names its path
// index and element token (negative for a property name); its jump says
// whether a child follows (-1), a sibling follows (0), both (the sibling at
// the jump's distance) or neither (-2).
void read_paths(Cursor cursor, Tables& tables) {
    const auto table_size = cursor.read<std::uint64_t>();
    const auto count = cursor.read<std::uint64_t>();
    const auto indexes = read_compressed_ints32(cursor, count);
    const auto elements = read_compressed_ints32(cursor, count);
    const auto jumps = read_compressed_ints32(cursor, count);
    // Bounds the table by the number of entries actually decoded before it is allocated. Slots
    // that the walk doesn't fill stay Unset, which read_specs tests for.
    if (table_size > count + 1) cursor.fail(fmt::format("path count {} larger than the tree", table_size));
    tables.paths.resize(table_size);
    if (count == 0) return;
    constexpr std::uint32_t no_parent = ~std::uint32_t{0};
    std::vector<bool> visited(count);
    // Holds siblings still to be visited, each with the parent it belongs under. Using this list
    // instead of recursion keeps a deep tree from exhausting the call stack.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> pending{{0, no_parent}};
    while (!pending.empty()) {
        auto [entry, parent] = pending.back();
        pending.pop_back();
        while (true) {
            if (entry >= count) cursor.fail(fmt::format("jump to entry {} outside the tree of {}", entry, count));
            // Together with the bounds check this makes the walk end, since each pass marks a new
            // entry and there are only count of them.
            if (visited[entry]) cursor.fail(fmt::format("entry {} reached twice", entry));
            visited[entry] = true;
            const auto index = static_cast<std::uint32_t>(indexes[entry]);
            check_index(cursor, index, table_size, "path");
            PathNode& node = tables.paths[index];
            // One assignment per slot means a parent is always set before its children and is
            // never changed, so parent links lead to the root without a cycle.
            if (node.kind != PathKind::Unset) cursor.fail(fmt::format("path index {} assigned twice", index));
            if (parent == no_parent) {
                if (entry != 0) cursor.fail("second root in the tree");
                node.kind = PathKind::Root;
            } else {
                // Widened to 64 bits because negating the lowest 32-bit value would overflow. An
                // element of -7 is a property named by token 7, and 7 is a prim, variant selection
                // or other element, depending on the first character of its name.
                const std::int64_t element = elements[entry];
                const auto token = static_cast<std::uint64_t>(element < 0 ? -element : element);
                check_index(cursor, token, tables.tokens.size(), "token");
                const auto& name = tables.tokens[token];
                if (name.empty()) cursor.fail("empty path element");
                node.parent = parent;
                node.element = static_cast<std::uint32_t>(token);
                node.kind = element < 0           ? PathKind::Property
                            : name.front() == '{' ? PathKind::VariantSelection
                            : name.front() == '[' ? PathKind::Other
                                                  : PathKind::Prim;
            }
            const std::int32_t jump = jumps[entry];
            const bool child = jump > 0 || jump == -1;
            const bool sibling = jump >= 0;
            // The sibling must be saved before parent changes, because it shares this entry's
            // parent. With a jump of 3 at entry 1, the child is entry 2 and the sibling entry 4.
            if (child && sibling) pending.emplace_back(entry + static_cast<std::uint64_t>(jump), parent);
            if (child) parent = index;
            if (!child && !sibling) break;
            // The next entry is the child if there is one, otherwise the sibling; parent has
            // already been set to match.
            ++entry;
        }
    }
}

// Needs the paths and field sets loaded, as each spec points into both.
void read_specs(Cursor cursor, Tables& tables) {
    const auto count = cursor.read<std::uint64_t>();
    const auto paths = read_compressed_ints32(cursor, count);
    const auto sets = read_compressed_ints32(cursor, count);
    const auto types = read_compressed_ints32(cursor, count);
    tables.specs.resize(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        auto& spec = tables.specs[i];
        spec = {static_cast<std::uint32_t>(paths[i]), static_cast<std::uint32_t>(sets[i]),
                static_cast<std::uint32_t>(types[i])};
        check_index(cursor, spec.path, tables.paths.size(), "path");
        if (tables.paths[spec.path].kind == PathKind::Unset) cursor.fail(fmt::format("spec at unset path {}", spec.path));
        check_index(cursor, spec.field_set, tables.field_sets.size(), "field set");
        if (spec.type < 1 || spec.type > 11) cursor.fail(fmt::format("unknown spec type {}", spec.type));
    }
}

}  // namespace

// Collects elements from the given path up to the root, then joins them in reverse. The index must
// be within paths. The root gives "/" and an unset path gives an empty string.
std::string Tables::path_text(std::uint32_t path) const {
    std::vector<std::uint32_t> chain;
    for (auto p = path; paths[p].kind != PathKind::Root && paths[p].kind != PathKind::Unset; p = paths[p].parent)
        chain.push_back(p);
    if (paths[path].kind == PathKind::Unset) return {};
    std::string text = "/";
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const auto& node = paths[*it];
        const auto& name = tokens[node.element];
        // Only prims may get a slash, and not directly after the root or a variant selection. Prim
        // A, selection {v=x}, prim B and property size give "/A{v=x}B.size".
        if (node.kind == PathKind::Property) text += '.';
        else if (node.kind == PathKind::Prim && text.back() != '/' && text.back() != '}') text += '/';
        text += name;
    }
    return text;
}

Tables read_tables(const Source& source) {
    Tables tables;
    std::uint64_t toc = 0;
    tables.version = read_bootstrap(source, toc);
    const auto ranges = read_table_of_contents(source, toc);
    // Gives each reader a fresh cursor limited to its own section, so a bad count or size can't
    // make it read into a neighbouring one.
    auto section = [&](std::size_t k) { return Cursor(source, section_names[k], ranges[k].start, ranges[k].end); };
    read_tokens(section(0), tables);
    read_strings(section(1), tables);
    read_fields(section(2), tables);
    read_field_sets(section(3), tables);
    read_paths(section(4), tables);
    read_specs(section(5), tables);
    return tables;
}

}  // namespace usd_reader::crate
