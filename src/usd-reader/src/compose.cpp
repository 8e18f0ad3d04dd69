/*
 * Composes a stage in a single pass: it loads layers, flattens sublayers into layer stacks, and
 * walks the namespace depth first, appending one ComposedPrim per path reached. For each prim it
 * keeps a tree of nodes, where a node is one site in one layer stack. The parent's nodes are first
 * mapped down to the child, arcs and variants are then expanded until nothing changes, and the
 * tree is finally flattened into strength order to gather status, children and properties.
 * Problems met below the root layer mostly become composition errors on the stage, while
 * unsupported features and exceeded limits throw.
 */
#include "usd_reader/error.hpp"
#include "usd_reader/path.hpp"
#include "usd_reader/stage.hpp"
#include "usd_reader/usda.hpp"
#include "usd_reader/usdc.hpp"
#include "usd_reader/zip.hpp"

#include <algorithm>
#include <exception>
#include <fmt/format.h>
#include <map>
#include <unordered_set>

namespace usd_reader {
namespace {

// In strength order: local opinions, inherits, variants, references,
// payloads, specializes.
enum class Arc : std::uint8_t { Root, Inherit, Variant, Reference, Payload, Specialize };

// Asked by compose_prim for a node and its ancestors, so that a `class` specifier met through such
// an arc does not make the instance abstract.
bool is_class_arc(Arc arc) { return arc == Arc::Inherit || arc == Arc::Specialize; }

/// How an arc maps paths of its source namespace into its parent's: the
/// source prim onto the prim that holds the arc. An arc within one layer
/// stack (an inherit, a specialize, an internal reference) maps every other
/// path onto itself; an arc into another layer stack maps nothing else.
struct PathMap {
    // For a reference on /World/Chair to /Chair, source is "/Chair" and target is "/World/Chair",
    // so "/Chair/Seat" becomes "/World/Chair/Seat". Both sides are free of variant selections in
    // the target path.
    std::string source;
    std::string target;
    // When set, a path outside `source` maps onto itself instead of having no image.
    bool root_identity = false;
};

/// A site of a prim's composition: a path in one layer stack, with the specs
/// the stack holds there and the way its paths map into the stage.
struct Node {
    // Index into Composer::stacks_. Two nodes are in the same layer stack exactly when these
    // numbers are equal.
    std::uint32_t stack = 0;
    // Written in the layer stack's own namespace, not the stage's, and may carry variant
    // selections such as "/Chair{color=red}".
    std::string path;
    // The first number indexes LayerStack::layers, the second the `prims` of that layer.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> specs;  // (layer of the stack, spec), strongest first
    // Applying them in order takes a path from this node's namespace to the stage's, one arc at a
    // time.
    std::vector<PathMap> maps;  // innermost first; maps[0] is this node's own arc when `own_map`
    // False for the root node and for variant nodes, whose maps are copied from the parent because
    // a variant does not change namespace.
    bool own_map = false;
    Arc arc = Arc::Root;
    // Children inherit this number unchanged, which is how strength_order can tell an arc on the
    // prim itself from one on an ancestor.
    std::size_t depth = 0;  // namespace depth where the arc was authored
    // Index into the same node vector, -1 for the root node. A parent sits before its arcs, and
    // map_children and strength_order rely on that.
    std::int32_t parent = -1;
    // Set before the node's arcs are expanded, so each node is expanded once per prim. It starts
    // false again on the nodes mapped to a child, since the child has arcs of its own.
    bool arcs_done = false;
    std::vector<std::string> chosen_sets;  // variant sets whose selection has been applied here
};

// A root layer with its sublayers flattened. The root layer is at the front, where add_arc looks
// for `defaultPrim`.
struct LayerStack {
    std::string identifier;
    std::vector<const Layer*> layers;  // strongest first
};

// The outcome of one load: a layer, a missing file, or an error with its text. The pointer does
// not own; Stage::layers_ keeps the layer alive.
struct LoadedLayer {
    const Layer* layer = nullptr;
    bool missing = false;
    std::exception_ptr error;
    std::string error_text;
};

// Turns a node path into a plain prim path: "/A{v=x}" gives "/A", and "/A{v=x}B" gives "/A/B".
std::string strip_variants(std::string_view path) {
    std::string out;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] != '{') {
            out += path[i];
            continue;
        }
        // Jumps to the closing brace; the loop's increment then steps past it. With no closing
        // brace, the rest of the path is dropped.
        i = path.find('}', i);
        if (i == std::string_view::npos) break;
        // A child name follows the selection directly, so the separator has to be put back, but
        // not at the end of the path.
        if (i + 1 < path.size()) out += '/';
    }
    return out;
}

// Matches whole path elements: "/A" is a prefix of "/A", "/A/B" and "/A.x" but not of "/AB". The
// root needs its own case because the character after "/" is the start of a name, not a separator.
bool has_prefix(std::string_view path, std::string_view prefix) {
    if (prefix == "/") return !path.empty() && path.front() == '/';
    return path.starts_with(prefix) &&
           (path.size() == prefix.size() || path[prefix.size()] == '/' || path[prefix.size()] == '.');
}

/// The image of `path` under `map`, none when it has none.
std::optional<std::string> map_path(const PathMap& map, const std::string& path) {
    // Tested before the identity rule, so that paths inside the source prim move even within one
    // layer stack. The remainder keeps its leading '/' or '.', or is empty for the source prim
    // itself.
    if (has_prefix(path, map.source)) return map.target + path.substr(map.source.size());
    if (map.root_identity) return path;
    return std::nullopt;
}

/// An arc's path made absolute: a relative one is read from the prim that
/// authored it.
std::string absolute_arc_path(std::string_view authored, std::string_view prim) {
    // An empty path is returned as it is, and the caller's path check decides what to do with it.
    if (authored.empty() || authored.front() == '/') return std::string(authored);
    // Relative elements count prims, so selections are removed before walking. From "/A/C", the
    // path "../B" goes to "/A" and then to "/A/B".
    std::string out = strip_variants(prim);
    while (!authored.empty()) {
        const auto slash = authored.find('/');
        const auto element = authored.substr(0, slash);
        if (element == "..") {
            const auto cut = out.rfind('/');
            // Going up from a root prim gives "/", and further ".." elements stay there.
            out = cut == 0 || cut == std::string::npos ? "/" : out.substr(0, cut);
        } else if (element != "." && !element.empty()) {
            out = path::append_child(out, element);
        }
        authored = slash == std::string_view::npos ? std::string_view() : authored.substr(slash + 1);
    }
    return out;
}

std::size_t namespace_depth(std::string_view path) {
    // "/A/B" has depth 2. The root is a special case because its single slash would otherwise
    // count as 1.
    return path == "/" ? 0 : static_cast<std::size_t>(std::count(path.begin(), path.end(), '/'));
}

// Gives the lower-case extension without its dot. Trailing brackets are removed first, so
// "a.usdz[b.usda]" yields "usda", the type of the packaged entry.
std::string extension_of(std::string_view identifier) {
    while (!identifier.empty() && identifier.back() == ']') identifier.remove_suffix(1);
    const auto dot = identifier.rfind('.');
    const auto slash = identifier.find_last_of("/[");
    // A dot before the last '/' or '[' belongs to a directory or to the package name, so
    // "dir.v2/file" and "a.usdz[scene]" have no extension.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
    std::string out(identifier.substr(dot + 1));
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

}  // namespace

// Does the work of one Stage::open and is then discarded, together with its caches and node trees.
// What must outlive it, such as layers, prims and errors, is written into the stage. Node vectors
// grow during expansion, so methods pass node indices and not references.
class Composer {
public:
    explicit Composer(Stage& stage) : stage_(stage) {}

    void run();

private:
    LoadedLayer load_layer(const std::string& identifier);
    std::uint32_t layer_stack(const Layer& root);
    void check_layer(const Layer& layer);

    void map_children(const std::vector<Node>& parent, std::string_view name, std::vector<Node>& out);
    void expand(std::vector<Node>& nodes, const std::string& prim_path);
    void expand_arcs(std::vector<Node>& nodes, std::size_t n, const std::string& prim_path);
    bool expand_variants(std::vector<Node>& nodes, std::size_t n, const std::string& prim_path);
    void add_arc(std::vector<Node>& nodes, std::size_t n, const Reference& reference, Arc arc,
                 const std::string& prim_path, const std::string& authoring_layer);
    void add_class_arc(std::vector<Node>& nodes, std::size_t n, const std::string& authored, Arc arc,
                       const std::string& prim_path, const std::string& authoring_layer);
    void imply_class(std::vector<Node>& nodes, std::size_t class_node, const std::string& prim_path);
    bool forms_cycle(const std::vector<Node>& nodes, std::size_t n, std::uint32_t stack, const std::string& target) const;
    std::size_t add_node(std::vector<Node>& nodes, std::size_t n, Node node, PathMap map, Arc arc,
                         const std::string& prim_path);
    std::vector<std::size_t> strength_order(const std::vector<Node>& nodes) const;
    std::optional<std::string> variant_selection(const std::vector<Node>& nodes, std::string_view set) const;
    void check_supported(const Node& node, const std::string& prim_path) const;

    std::uint32_t compose_prim(const std::string& path, std::vector<Node>& nodes, bool parent_abstract);
    void compose_properties(ComposedPrim& prim, const std::vector<Node>& nodes, const std::vector<std::size_t>& order);

    const Layer& layer_of(const Node& node, std::size_t i) const { return *stacks_[node.stack].layers[node.specs[i].first]; }
    const PrimSpec& spec_of(const Node& node, std::size_t i) const {
        return layer_of(node, i).prims[node.specs[i].second];
    }
    void report(CompositionErrorKind kind, std::string layer, std::string prim, std::string subject,
                std::string reason = {}) {
        stage_.errors_.push_back({kind, std::move(layer), std::move(prim), std::move(subject), std::move(reason)});
    }

    Stage& stage_;
    // Keyed by identifier and holding failures as well as successes, so a broken file is read once
    // even when many arcs name it.
    std::map<std::string, LoadedLayer, std::less<>> layers_;
    // Nodes refer to entries by index because this vector grows whenever an arc opens a new layer
    // stack.
    std::vector<LayerStack> stacks_;
    // Gives each root layer a single stack index, which the comparisons for internal arcs and
    // cycles need.
    std::map<const Layer*, std::uint32_t> stack_of_root_;
};

// Loads through the cache. A ReaderError is caught and stored in the result, leaving the caller to
// report it against the arc or sublayer that asked; other exceptions pass through.
LoadedLayer Composer::load_layer(const std::string& identifier) {
    if (const auto found = layers_.find(identifier); found != layers_.end()) return found->second;
    LoadedLayer result;
    try {
        const auto bytes = stage_.resolver_->read(identifier);
        if (!bytes) {
            result.missing = true;
            result.error_text = "no such file or package entry";
        } else if (extension_of(identifier) == "usdz") {
            // The root layer is the package's first file.
            const auto entries = read_zip_entries(*bytes, identifier);
            // Directory order can differ from storage order, so the entry is chosen by smallest
            // offset. The iterator can be dereferenced because read_zip_entries never returns an
            // empty list.
            const auto first = std::min_element(entries.begin(), entries.end(),
                                                [](const ZipEntry& a, const ZipEntry& b) { return a.offset < b.offset; });
            // The recursion caches the inner layer under its own identifier, and the line after
            // the try block caches the same result under the package's, so both names lead to one
            // Layer object.
            result = load_layer(package_entry_identifier(identifier, first->name));
        } else {
            // The content decides first, so crate bytes are recognised under another extension. A
            // ".usdc" file without the crate header still goes to the crate reader, whose error
            // then speaks of a malformed crate and not of text syntax.
            const bool crate = is_usdc(*bytes) || extension_of(identifier) == "usdc";
            auto layer = std::make_shared<const Layer>(crate ? read_usdc(*bytes, identifier) : parse_usda(*bytes, identifier));
            check_layer(*layer);
            result.layer = layer.get();
            // Moving the shared_ptr leaves the Layer where it is, so the raw pointer just taken
            // stays valid for as long as the stage lives.
            stage_.layers_.push_back(std::move(layer));
        }
    } catch (const ReaderError& e) {
        // The exception object is kept so that run can rethrow it with its own type for the root
        // layer; other callers use only the text.
        result.error = std::current_exception();
        result.error_text = e.what();
    }
    layers_.emplace(identifier, result);
    return result;
}

// Called inside load_layer's try block, before the layer is stored in the stage, so a refusal is
// recorded as that layer's load error.
void Composer::check_layer(const Layer& layer) {
    for (const char* key : {"relocates", "layerRelocates"})
        if (find_metadata(layer.metadata, key))
            throw ReaderError(fmt::format("USD composition arc `relocates` is not supported by this reader: prim <{}> in {}",
                                          "/", layer.identifier));
}

// Flattens a layer and its sublayers depth first. If the root lists A and B, and A lists C, the
// order is root, A, C, B: a sublayer is weaker than its parent but stronger than the parent's next
// sublayer.
std::uint32_t Composer::layer_stack(const Layer& root) {
    if (const auto found = stack_of_root_.find(&root); found != stack_of_root_.end()) return found->second;
    LayerStack stack{root.identifier, {&root}};
    struct Visit {
        const Layer* layer;
        std::size_t next = 0;
    };
    // Holds the chain of layers from the root to the one being read, which is also what the cycle
    // test looks at.
    std::vector<Visit> walk{{&root}};
    while (!walk.empty()) {
        Visit& top = walk.back();
        if (top.next == top.layer->sublayers.size()) {
            walk.pop_back();
            continue;
        }
        const Layer& parent = *top.layer;
        // The counter advances before anything can fail, so each `continue` below goes on to the
        // next sublayer.
        const auto& entry = parent.sublayers[top.next++];
        const auto identifier = Resolver::create_identifier(entry.asset, parent.identifier);
        // Only layers on the open chain count as a cycle. One reached again by a separate branch
        // is legal and is dropped by the duplicate test further down.
        const bool cycle = std::any_of(walk.begin(), walk.end(),
                                       [&](const Visit& v) { return v.layer->identifier == identifier; });
        if (cycle) {
            report(CompositionErrorKind::SublayerCycle, parent.identifier, "/", entry.asset);
            continue;
        }
        const auto loaded = load_layer(identifier);
        if (!loaded.layer) {
            // A sublayer that fails to load is reported at the pseudo-root and skipped; the rest
            // of the stack is still built.
            report(loaded.missing ? CompositionErrorKind::UnresolvedSublayer : CompositionErrorKind::MalformedSublayer,
                   parent.identifier, "/", entry.asset, loaded.error_text);
            continue;
        }
        // A layer reached twice adds nothing the first, stronger place did not.
        if (std::find(stack.layers.begin(), stack.layers.end(), loaded.layer) != stack.layers.end()) continue;
        stack.layers.push_back(loaded.layer);
        walk.push_back({loaded.layer});
    }
    stacks_.push_back(std::move(stack));
    const auto index = static_cast<std::uint32_t>(stacks_.size() - 1);
    stack_of_root_.emplace(&root, index);
    return index;
}

// Throws out of Stage::open when a spec of the node uses a feature that would otherwise be left
// out of the result. It runs as nodes are expanded, so such a spec in a branch that composition
// never reaches does no harm.
void Composer::check_supported(const Node& node, const std::string& prim_path) const {
    for (std::size_t i = 0; i < node.specs.size(); ++i) {
        const PrimSpec& spec = spec_of(node, i);
        auto refuse = [&](std::string_view arc) {
            throw ReaderError(fmt::format("USD composition arc `{}` is not supported by this reader: prim <{}> in {}",
                                          arc, prim_path, layer_of(node, i).identifier));
        };
        // The presence of the field is enough; its value is not examined.
        for (const auto& [key, value] : spec.metadata)
            if (key == "relocates" || key == "clips" || key == "clipSets") refuse(key);
        for (const auto& property : spec.properties)
            if (property.has_spline) refuse("spline");
    }
}

// Derives a child's starting nodes from its parent's, so that arcs on ancestors go on contributing
// below them. Maps are copied unchanged because a prefix map also covers descendants. `arcs_done`
// and `chosen_sets` keep their defaults, leaving the child's own arcs and variants to expand.
void Composer::map_children(const std::vector<Node>& parent, std::string_view name, std::vector<Node>& out) {
    out.clear();
    out.reserve(parent.size());
    for (const Node& node : parent) {
        Node child;
        child.stack = node.stack;
        child.path = path::append_child(node.path, name);
        child.maps = node.maps;
        child.own_map = node.own_map;
        child.arc = node.arc;
        child.depth = node.depth;
        child.parent = node.parent;
        for (const auto& [layer, spec] : node.specs)
            if (const auto found = stacks_[node.stack].layers[layer]->child(spec, name))
                child.specs.emplace_back(layer, *found);
        out.push_back(std::move(child));
    }
    // A site without specs holds none below it either: drop it unless an
    // arc below it still reaches specs. Parents precede their arcs.
    std::vector<bool> alive(out.size());
    // The root node stays even without specs, because the other nodes hang from it and its parent
    // of -1 must not be followed.
    alive[0] = true;
    // Walking backwards visits arcs before their parents, so one pass carries a live node's mark
    // up the whole chain. Index 0 is left out.
    for (std::size_t i = out.size(); i-- > 1;)
        if (alive[i] || !out[i].specs.empty()) {
            alive[i] = true;
            alive[static_cast<std::size_t>(out[i].parent)] = true;
        }
    std::vector<std::int32_t> renumbered(out.size(), -1);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (!alive[i]) continue;
        renumbered[i] = static_cast<std::int32_t>(kept);
        // The parent was renumbered earlier in this loop, and it was kept because a live node
        // marks its parent alive. So the lookup never gives -1 here.
        if (out[i].parent >= 0) out[i].parent = renumbered[static_cast<std::size_t>(out[i].parent)];
        if (kept != i) out[kept] = std::move(out[i]);
        ++kept;
    }
    out.resize(kept);
}

// Flattens the node tree into indices, strongest first. Callers that merge list edits or child
// names walk the result backwards.
std::vector<std::size_t> Composer::strength_order(const std::vector<Node>& nodes) const {
    std::vector<std::vector<std::size_t>> children(nodes.size());
    for (std::size_t i = 1; i < nodes.size(); ++i) children[static_cast<std::size_t>(nodes[i].parent)].push_back(i);
    for (auto& list : children)
        std::stable_sort(list.begin(), list.end(), [&](std::size_t a, std::size_t b) {
            // Relies on the declaration order of Arc. The sort is stable, so arcs of one kind and
            // depth keep the order in which they were added, which is the order of the composed
            // list.
            if (nodes[a].arc != nodes[b].arc) return nodes[a].arc < nodes[b].arc;
            return nodes[a].depth > nodes[b].depth;  // arcs authored nearer the prim are stronger
        });
    // Depth first, except that specializes are weaker than every other
    // opinion of the prim: each waits, in the order met, until the rest is
    // walked, and then brings its own subtree the same way.
    std::vector<std::size_t> order;
    order.reserve(nodes.size());
    std::vector<std::size_t> pending{0};
    std::vector<std::size_t> deferred;
    // `deferred` can grow while its entries are walked, hence the index. With a reference 1 and a
    // specialize 2 under node 0, and a specialize 3 under node 1, the order is 0, 1, 2, 3.
    for (std::size_t next = 0;; ++next) {
        while (!pending.empty()) {
            const auto n = pending.back();
            pending.pop_back();
            order.push_back(n);
            // Pushed in reverse because the last entry is taken first, so the strongest child is
            // walked next.
            for (auto c = children[n].rbegin(); c != children[n].rend(); ++c)
                if (nodes[*c].arc != Arc::Specialize) pending.push_back(*c);
            for (const auto c : children[n])
                if (nodes[c].arc == Arc::Specialize) deferred.push_back(c);
        }
        if (next == deferred.size()) return order;
        pending.push_back(deferred[next]);
    }
}

// Returns the strongest choice for the set among the prim's current nodes. A selection in a
// referencing layer therefore beats the one authored in the referenced asset.
std::optional<std::string> Composer::variant_selection(const std::vector<Node>& nodes, std::string_view set) const {
    for (const auto n : strength_order(nodes))
        for (std::size_t i = 0; i < nodes[n].specs.size(); ++i) {
            const Value* selections = find_metadata(spec_of(nodes[n], i).metadata, "variants");
            if (!selections || !selections->dictionary) continue;
            for (const auto& [name, choice] : *selections->dictionary)
                if (name == set && (choice.kind == ValueKind::String || choice.kind == ValueKind::Token))
                    return choice.texts.front();
        }
    return std::nullopt;
}

// Tells whether an arc from node n would lead back into a site already on its chain of arcs.
// Overlap in either direction counts: /A referring to /A/B, or /A/B to /A, would nest the prim in
// itself without end, while /A/B referring to /A/C is allowed.
bool Composer::forms_cycle(const std::vector<Node>& nodes, std::size_t n, std::uint32_t stack,
                           const std::string& target) const {
    for (auto a = static_cast<std::int32_t>(n); a >= 0; a = nodes[static_cast<std::size_t>(a)].parent) {
        const Node& ancestor = nodes[static_cast<std::size_t>(a)];
        const auto ancestor_path = strip_variants(ancestor.path);
        if (ancestor.stack == stack && (has_prefix(target, ancestor_path) || has_prefix(ancestor_path, target)))
            return true;
    }
    return false;
}

// Attaches a node whose stack, path and specs are already filled in, sets the remaining fields and
// returns its index. Appending may reallocate the vector, so references into `nodes` do not
// survive this call.
std::size_t Composer::add_node(std::vector<Node>& nodes, std::size_t n, Node node, PathMap map, Arc arc,
                               const std::string& prim_path) {
    if (nodes.size() >= max_nodes_per_prim)
        throw ReaderError(fmt::format("composition of prim <{}> needs more than {} arcs", prim_path, max_nodes_per_prim));
    // The new arc's map goes in front of the holder's, giving the innermost-first order that
    // compose_properties applies.
    node.maps.push_back(std::move(map));
    node.maps.insert(node.maps.end(), nodes[n].maps.begin(), nodes[n].maps.end());
    node.own_map = true;
    node.arc = arc;
    node.depth = namespace_depth(prim_path);
    node.parent = static_cast<std::int32_t>(n);
    nodes.push_back(std::move(node));
    return nodes.size() - 1;
}

// Adds a reference or payload. A failure is reported against the prim and the arc is left out, so
// the prim still composes from its other opinions.
void Composer::add_arc(std::vector<Node>& nodes, std::size_t n, const Reference& reference, Arc arc,
                       const std::string& prim_path, const std::string& authoring_layer) {
    using K = CompositionErrorKind;
    // An arc without an asset stays in the layer stack of the node that holds it.
    std::uint32_t stack = nodes[n].stack;
    if (!reference.asset.empty()) {
        const auto loaded = load_layer(reference.asset);
        if (!loaded.layer) {
            report(loaded.missing ? K::UnresolvedLayer : K::MalformedLayer, authoring_layer, prim_path, reference.asset,
                   loaded.error_text);
            return;
        }
        stack = layer_stack(*loaded.layer);
    }
    const Layer& target_root = *stacks_[stack].layers.front();
    std::string target = reference.prim_path;
    if (target.empty()) {
        // Only the root layer of the target stack is asked; a `defaultPrim` in one of its
        // sublayers is not consulted.
        const Value* default_prim = find_metadata(target_root.metadata, "defaultPrim");
        if (!default_prim || default_prim->texts.empty() || default_prim->texts.front().empty()) {
            report(K::MissingDefaultPrim, authoring_layer, prim_path, target_root.identifier);
            return;
        }
        const auto& name = default_prim->texts.front();
        // Both forms are accepted: "Chair" becomes "/Chair", and a value that is already absolute
        // is used as it is.
        target = name.front() == '/' ? name : "/" + name;
        if (!path::is_absolute_prim_path(target) || target == "/") {
            report(K::InvalidDefaultPrim, authoring_layer, prim_path, name);
            return;
        }
    } else if (!path::is_absolute_prim_path(target) || target == "/") {
        report(K::InvalidPrimPath, authoring_layer, prim_path, target);
        return;
    }
    if (forms_cycle(nodes, n, stack, target)) {
        report(K::ArcCycle, authoring_layer, prim_path, reference.asset + "<" + target + ">");
        return;
    }
    Node node;
    node.stack = stack;
    node.path = target;
    for (std::uint32_t i = 0; i < stacks_[stack].layers.size(); ++i)
        if (const auto spec = stacks_[stack].layers[i]->spec_at(target)) node.specs.emplace_back(i, *spec);
    // Unlike a class, a referenced prim has to exist in at least one layer of the target stack.
    if (node.specs.empty()) {
        report(K::UnresolvedPrimPath, authoring_layer, prim_path, target, "in " + stacks_[stack].identifier);
        return;
    }
    // Within one layer stack, targets outside the referenced prim keep their paths.
    const bool internal = stack == nodes[n].stack;
    // The holder's selections are stripped because targets are mapped into plain prim paths, even
    // when the arc was authored inside a variant.
    add_node(nodes, n, std::move(node), {target, strip_variants(nodes[n].path), internal}, arc, prim_path);
}

// Adds an inherit or specialize. The class is looked up in the holder's own layer stack, so paths
// outside it map onto themselves, and it is then implied into the stacks above.
void Composer::add_class_arc(std::vector<Node>& nodes, std::size_t n, const std::string& authored, Arc arc,
                             const std::string& prim_path, const std::string& authoring_layer) {
    using K = CompositionErrorKind;
    const std::string target = absolute_arc_path(authored, nodes[n].path);
    if (!path::is_absolute_prim_path(target) || target == "/") {
        report(K::InvalidPrimPath, authoring_layer, prim_path, authored);
        return;
    }
    if (forms_cycle(nodes, n, nodes[n].stack, target)) {
        report(K::ArcCycle, authoring_layer, prim_path, "<" + target + ">");
        return;
    }
    // A class need not exist: a site without specs adds nothing, but its
    // children and the classes it implies elsewhere still may.
    Node node;
    node.stack = nodes[n].stack;
    node.path = target;
    for (std::uint32_t i = 0; i < stacks_[node.stack].layers.size(); ++i)
        if (const auto spec = stacks_[node.stack].layers[i]->spec_at(target)) node.specs.emplace_back(i, *spec);
    const auto added = add_node(nodes, n, std::move(node), {target, strip_variants(nodes[n].path), true}, arc, prim_path);
    imply_class(nodes, added, prim_path);
}

void Composer::imply_class(std::vector<Node>& nodes, std::size_t class_node, const std::string& prim_path) {
    // A class reached through a reference or payload is also looked up in
    // every stronger layer stack above it, at the path the arcs map it to,
    // so that the referencing layers can override the class for all its
    // instances.
    std::size_t current = class_node;
    // The climb starts at the node that authored the class arc and goes up one parent at a time.
    // Suppose /World/Chair references /Chair, which inherits /_Class: the referencing stack is
    // searched for /_Class too. A class at /Chair/_Class would be searched for at
    // /World/Chair/_Class.
    auto holder = static_cast<std::size_t>(nodes[class_node].parent);
    std::string path = nodes[class_node].path;
    while (nodes[holder].parent >= 0) {
        const Node& from = nodes[holder];
        if (from.own_map) {
            // Works on a copy, because the node's real map must go on rejecting outside targets.
            // With identity switched on, map_path always has a result, so the dereference below
            // holds.
            PathMap transfer = from.maps.front();
            transfer.root_identity = true;
            path = *map_path(transfer, path);
        }
        const auto above = static_cast<std::size_t>(from.parent);
        const std::uint32_t stack = nodes[above].stack;
        holder = above;
        // Passing a variant or an internal arc can lead to the very same site, which adds nothing;
        // the climb goes on to the next parent.
        if (stack == nodes[current].stack && path == nodes[current].path) continue;
        const bool present = std::any_of(nodes.begin(), nodes.end(),
                                         [&](const Node& node) { return node.stack == stack && node.path == path; });
        // A site that is already in the tree, or one that would close a cycle, ends the climb
        // altogether.
        if (present || path == "/" || forms_cycle(nodes, above, stack, path)) return;
        Node node;
        node.stack = stack;
        node.path = path;
        for (std::uint32_t i = 0; i < stacks_[stack].layers.size(); ++i)
            if (const auto spec = stacks_[stack].layers[i]->spec_at(path)) node.specs.emplace_back(i, *spec);
        // The implied node takes the kind and depth of the class it stands for, so that
        // strength_order ranks it as that class.
        const Arc arc = nodes[current].arc;
        const std::size_t depth = nodes[current].depth;
        current = add_node(nodes, above, std::move(node), {path, strip_variants(nodes[above].path), true}, arc, prim_path);
        nodes[current].depth = depth;
    }
}

// Adds the arcs authored on one node. The order of the kinds here does not set their strength,
// which strength_order takes from Arc; the order within one kind does count.
void Composer::expand_arcs(std::vector<Node>& nodes, std::size_t n, const std::string& prim_path) {
    check_supported(nodes[n], prim_path);
    for (const auto& [key, arc] : {std::pair{"inherits", Arc::Inherit}, std::pair{"specializes", Arc::Specialize}}) {
        std::vector<std::string> paths;
        std::string authoring;
        // Runs from weakest to strongest because ListOp::apply edits the list built from the
        // weaker opinions.
        for (std::size_t i = nodes[n].specs.size(); i-- > 0;) {
            const Value* value = find_metadata(spec_of(nodes[n], i).metadata, key);
            if (!value || !value->text_list_op) continue;
            value->text_list_op->apply(paths);
            // Overwritten at each step, so errors name the strongest layer that edits the list,
            // even for an item that a weaker layer contributed.
            authoring = layer_of(nodes[n], i).identifier;
        }
        for (const auto& path : paths) add_class_arc(nodes, n, path, arc, prim_path, authoring);
    }
    for (const auto& [key, arc] : {std::pair{"references", Arc::Reference}, std::pair{"payload", Arc::Payload}}) {
        std::vector<Reference> items;
        std::string authoring;
        for (std::size_t i = nodes[n].specs.size(); i-- > 0;) {
            const Value* value = find_metadata(spec_of(nodes[n], i).metadata, key);
            if (!value || !value->reference_list_op) continue;
            // Anchor each asset at the layer that wrote it before the edits meet.
            const std::string& anchor = layer_of(nodes[n], i).identifier;
            // The stored edit is shared and const, so anchoring is done on a copy.
            ReferenceListOp op = *value->reference_list_op;
            // Deleted items are anchored too: apply compares items for equality, and a delete
            // would otherwise miss the same file written relative to another layer.
            for (auto* list : {&op.prepended, &op.appended, &op.added, &op.deleted})
                for (auto& r : *list) r.asset = Resolver::create_identifier(r.asset, anchor);
            if (op.explicit_items)
                for (auto& r : *op.explicit_items) r.asset = Resolver::create_identifier(r.asset, anchor);
            op.apply(items);
            authoring = anchor;
        }
        for (const auto& reference : items) add_arc(nodes, n, reference, arc, prim_path, authoring);
    }
}

// Adds a node for each variant set of this node that has a selection and a matching variant.
// Returns whether any was added, which tells expand to run another round.
bool Composer::expand_variants(std::vector<Node>& nodes, std::size_t n, const std::string& prim_path) {
    std::vector<std::string> sets;
    for (std::size_t i = nodes[n].specs.size(); i-- > 0;) {
        const PrimSpec& spec = spec_of(nodes[n], i);
        if (const Value* listed = find_metadata(spec.metadata, "variantSets"); listed && listed->text_list_op)
            listed->text_list_op->apply(sets);
    }
    // Sets that have specs but are not named in the `variantSets` field are appended after the
    // listed ones.
    for (std::size_t i = 0; i < nodes[n].specs.size(); ++i)
        for (const auto& set : spec_of(nodes[n], i).variant_sets)
            if (std::find(sets.begin(), sets.end(), set.name) == sets.end()) sets.push_back(set.name);
    bool added = false;
    for (const auto& set : sets) {
        if (std::find(nodes[n].chosen_sets.begin(), nodes[n].chosen_sets.end(), set) != nodes[n].chosen_sets.end())
            continue;
        const auto selection = variant_selection(nodes, set);
        if (!selection) continue;
        // Marked even if no variant has the chosen name, so the choice is made once. A selection
        // that turns up in a later round does not replace it.
        nodes[n].chosen_sets.push_back(set);
        Node node;
        // Layers of one stack may each hold part of the variant. Their specs meet in one node and
        // keep the layer order, strongest first.
        for (std::size_t i = 0; i < nodes[n].specs.size(); ++i) {
            const VariantSetSpec* variants = spec_of(nodes[n], i).variant_set(set);
            if (!variants) continue;
            for (const auto& [name, spec] : variants->variants)
                if (name == *selection) node.specs.emplace_back(nodes[n].specs[i].first, spec);
        }
        if (node.specs.empty()) continue;
        if (nodes.size() >= max_nodes_per_prim)
            throw ReaderError(fmt::format("composition of prim <{}> needs more than {} arcs", prim_path, max_nodes_per_prim));
        node.stack = nodes[n].stack;
        node.path = fmt::format("{}{{{}={}}}", nodes[n].path, set, *selection);
        // No map is added and `own_map` stays false, since the variant shares its holder's
        // namespace.
        node.maps = nodes[n].maps;
        node.arc = Arc::Variant;
        node.depth = namespace_depth(prim_path);
        node.parent = static_cast<std::int32_t>(n);
        nodes.push_back(std::move(node));
        added = true;
    }
    return added;
}

// Repeats two steps until neither adds anything. The loop ends because each further round needs a
// node not yet expanded or a new variant node, and the number of nodes per prim is limited.
void Composer::expand(std::vector<Node>& nodes, const std::string& prim_path) {
    // References and payloads first, so that selections authored anywhere
    // they bring in are known when the variants are chosen; a set left
    // unselected is looked at again once new arcs have brought opinions.
    bool changed = true;
    while (changed) {
        changed = false;
        // The size is read again on each step, so nodes appended by expand_arcs are expanded in
        // the same pass.
        for (std::size_t n = 0; n < nodes.size(); ++n) {
            if (nodes[n].arcs_done) continue;
            nodes[n].arcs_done = true;
            changed = true;
            expand_arcs(nodes, n, prim_path);
        }
        // The call stands before `||` so that it runs for every node, even once `changed` is true.
        // The order is computed before the loop; variant nodes added during it wait for the next
        // round.
        for (const auto n : strength_order(nodes)) changed = expand_variants(nodes, n, prim_path) || changed;
    }
}

// Gathers the opinions on each property across the ordered nodes, then composes its targets.
// `order` must be the strength order of `nodes`.
void Composer::compose_properties(ComposedPrim& prim, const std::vector<Node>& nodes,
                                  const std::vector<std::size_t>& order) {
    struct Opinion {
        const Layer* layer;
        const PropertySpec* spec;
        const Node* node;
    };
    std::vector<std::string> names;
    std::vector<std::vector<Opinion>> opinions;  // per name, strongest first
    // Going from weakest to strongest fixes the order of names: those of the weakest spec come
    // first, and stronger specs add their new ones at the end.
    for (auto n = order.rbegin(); n != order.rend(); ++n)
        for (std::size_t i = nodes[*n].specs.size(); i-- > 0;)
            for (const auto& property : spec_of(nodes[*n], i).properties) {
                auto at = std::find(names.begin(), names.end(), property.name);
                if (at == names.end()) {
                    names.push_back(property.name);
                    opinions.emplace_back();
                    at = names.end() - 1;
                }
                auto& list = opinions[static_cast<std::size_t>(at - names.begin())];
                // Inserting at the front reverses the walk, leaving the strongest opinion first.
                list.insert(list.begin(), Opinion{&layer_of(nodes[*n], i), &property, &nodes[*n]});
            }
    for (std::size_t p = 0; p < names.size(); ++p) {
        ComposedProperty property;
        property.name = names[p];
        const auto& list = opinions[p];
        // The strongest opinion decides whether this is a relationship or an attribute.
        property.relationship = list.front().spec->relationship;
        // The strongest opinion that names a type. Weaker ones that disagree are reported but stay
        // in the list of opinions.
        const Opinion* declared = nullptr;
        for (const auto& o : list) {
            property.opinions.push_back({o.layer, o.spec});
            if (o.spec->type_name.empty()) continue;
            if (!declared) declared = &o;
            else if (o.spec->type_name != declared->spec->type_name)
                report(CompositionErrorKind::InconsistentPropertyType, o.layer->identifier, prim.path, property.name,
                       fmt::format("declared `{}` here and `{}` in {}", o.spec->type_name, declared->spec->type_name,
                                   declared->layer->identifier));
        }
        for (auto o = list.rbegin(); o != list.rend(); ++o) {
            if (o->spec->targets.empty()) continue;
            // Copied because the targets are rewritten below and the spec belongs to a shared
            // layer.
            TextListOp op = o->spec->targets;
            // Takes each path through the node's maps, from its own namespace out to the stage's.
            // Under a reference from /World/Chair to /Chair in another layer stack, "/Chair/Seat"
            // becomes "/World/Chair/Seat", while "/Other" has no image and is reported and
            // removed.
            auto map_all = [&](std::vector<std::string>& paths) {
                std::erase_if(paths, [&](std::string& target) {
                    for (const auto& map : o->node->maps) {
                        auto mapped = map_path(map, target);
                        if (!mapped) {
                            report(CompositionErrorKind::InvalidExternalTargetPath, o->layer->identifier, prim.path,
                                   target, fmt::format("outside <{}>", map.source));
                            return true;
                        }
                        target = std::move(*mapped);
                    }
                    return false;
                });
            };
            // Deleted paths are mapped as well, so that they can match weaker targets, which are
            // already in the stage's namespace.
            for (auto* items : {&op.prepended, &op.appended, &op.added, &op.deleted}) map_all(*items);
            if (op.explicit_items) map_all(*op.explicit_items);
            op.apply(property.targets);
        }
        prim.properties.push_back(std::move(property));
    }
}

// Expands the nodes mapped for `path`, appends the composed prim to the stage and returns its
// index. `nodes` comes back fully expanded, because run maps the children from it. The children
// themselves are only named here.
std::uint32_t Composer::compose_prim(const std::string& path, std::vector<Node>& nodes, bool parent_abstract) {
    if (stage_.prims_.size() >= max_composed_prims)
        throw ReaderError(fmt::format("the stage composes more than {} prims", max_composed_prims));
    expand(nodes, path);
    const auto order = strength_order(nodes);
    ComposedPrim prim;
    prim.path = path;
    prim.status.loaded = true;
    prim.status.abstract = parent_abstract;
    // The strongest def or class decides the specifier; a class reached
    // through an inherit or a specialize defines its instances without
    // making them classes.
    const auto through_class = [&](std::size_t n) {
        // The whole chain is checked because a class may itself reach its specs through a
        // reference or variant.
        for (auto a = static_cast<std::int32_t>(n); a >= 0; a = nodes[static_cast<std::size_t>(a)].parent)
            if (is_class_arc(nodes[static_cast<std::size_t>(a)].arc)) return true;
        return false;
    };
    for (const auto n : order)
        for (std::size_t i = 0; i < nodes[n].specs.size(); ++i) {
            const PrimSpec& spec = spec_of(nodes[n], i);
            // An `over` never defines a prim. Once a stronger def or class has been seen, weaker
            // specifiers change nothing.
            if (spec.specifier != Specifier::Over && !prim.status.defined) {
                prim.status.defined = true;
                if (spec.specifier == Specifier::Class && !through_class(n)) prim.status.abstract = true;
            }
            prim.opinions.push_back({&layer_of(nodes[n], i), &spec});
        }
    std::optional<bool> active;
    // The opinions are in strength order, so the first type name and the first Bool `active` win.
    for (const auto& o : prim.opinions) {
        if (!prim.type_name && !o.spec->type_name.empty()) prim.type_name = o.spec->type_name;
        const Value* a = find_metadata(o.spec->metadata, "active");
        if (!active && a && a->kind == ValueKind::Bool) active = a->ints.front() != 0;
    }
    // A prim on which nothing authors `active` is active.
    prim.status.active = active.value_or(true);
    // The views point at names inside layers, which the stage owns, so they stay valid while the
    // set is used.
    std::unordered_set<std::string_view> seen;
    // From weakest to strongest, as list edits require. Child names follow suit: weak children A,
    // B and strong children C, A give A, B, C.
    for (auto o = prim.opinions.rbegin(); o != prim.opinions.rend(); ++o) {
        if (const Value* schemas = find_metadata(o->spec->metadata, "apiSchemas"); schemas && schemas->text_list_op)
            schemas->text_list_op->apply(prim.applied_schemas);
        for (const auto child : o->spec->children) {
            const auto& name = o->layer->prims[child].name;
            if (seen.insert(name).second) prim.children.push_back(name);
        }
    }
    compose_properties(prim, nodes, order);
    // Taken before the push, so it is the position that the new prim will have.
    const auto index = static_cast<std::uint32_t>(stage_.prims_.size());
    stage_.index_.emplace(path, index);
    stage_.prims_.push_back(std::move(prim));
    return index;
}

// Loads the root layer, composes the pseudo-root and then each active prim's children. Problems
// with the root layer are thrown because there is no stage to report them on.
void Composer::run() {
    const auto root = load_layer(stage_.root_identifier_);
    // A missing file stores no exception, only a text, and so falls through to the next check.
    if (root.error) std::rethrow_exception(root.error);
    if (!root.layer) throw ReaderError(fmt::format("cannot open USD layer {}: {}", stage_.root_identifier_, root.error_text));
    stage_.root_layer_ = root.layer;
    Node pseudo_root;
    pseudo_root.stack = layer_stack(*root.layer);
    pseudo_root.path = "/";
    // This is the first layer stack made, so its index is 0. Spec 0 of each layer is taken as that
    // layer's pseudo-root.
    for (std::uint32_t i = 0; i < stacks_[0].layers.size(); ++i) pseudo_root.specs.emplace_back(i, 0);
    // Keeps expand from looking for arcs on the pseudo-root.
    pseudo_root.arcs_done = true;

    // Depth first over the namespace; each frame keeps its prim's nodes so
    // that the children's nodes can be mapped from them.
    struct Frame {
        std::uint32_t prim;
        std::vector<Node> nodes;
        std::size_t next_child = 0;
    };
    std::vector<Frame> frames;
    std::vector<Node> nodes{std::move(pseudo_root)};
    // Braced initialisers are evaluated left to right, so compose_prim has finished with `nodes`
    // before they are moved into the frame.
    frames.push_back({compose_prim("/", nodes, false), std::move(nodes)});
    while (!frames.empty()) {
        Frame& frame = frames.back();
        const ComposedPrim& parent = stage_.prims_[frame.prim];
        // An inactive prim keeps its list of child names, but no prim is composed below it.
        if (frame.next_child == parent.children.size() || !parent.status.active) {
            frames.pop_back();
            continue;
        }
        // Name, path and `abstract` are copied out first: compose_prim grows the vector that
        // `parent` refers into, and the push at the end of the loop may move `frame`.
        const std::string name = parent.children[frame.next_child++];
        const std::string child_path = path::append_child(parent.path, name);
        // Being abstract passes down from a class to its descendants, but not from the pseudo-root
        // to the root prims.
        const bool abstract = parent.path != "/" && parent.status.abstract;
        std::vector<Node> child_nodes;
        map_children(frame.nodes, name, child_nodes);
        // Arcs can nest layers that each keep within the limit; the stage keeps to it too.
        if (frames.size() > max_prim_nesting) {
            // With the pseudo-root's frame counted, the number of frames equals the child's depth.
            // The search finds a node because the child's name came from a spec on one of the
            // parent's nodes.
            const auto with_specs = std::find_if(child_nodes.begin(), child_nodes.end(),
                                                 [](const Node& node) { return !node.specs.empty(); });
            throw ReaderError(fmt::format("{}: prim <{}> is nested deeper than {} levels",
                                          layer_of(*with_specs, 0).identifier, child_path, max_prim_nesting));
        }
        const auto child = compose_prim(child_path, child_nodes, abstract);
        frames.push_back({child, std::move(child_nodes)});
    }
}

// The stage is filled in through the Composer and handed out as const, so callers can only read
// it. If composition throws, the partly built stage is released and the exception reaches the
// caller.
std::shared_ptr<const Stage> Stage::open(std::string_view identifier, std::shared_ptr<const Resolver> resolver) {
    auto stage = std::make_shared<Stage>(std::string(identifier), std::move(resolver));
    Composer(*stage).run();
    return stage;
}

}  // namespace usd_reader
