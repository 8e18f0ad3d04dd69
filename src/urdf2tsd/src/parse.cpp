/*
 * Reads URDF text into plain `urdf` structs and throws `UrdfParseError` on bad input. The entry
 * point checks UTF-8, bounds the element count and only then builds the XML tree; small readers,
 * one per element kind, then copy its fields out. The numeric readers share one rule: a fallback
 * stands in for a missing attribute, while one that is present must parse. Nothing here checks
 * that the links a joint names exist or that its limits make sense, so later stages must.
 */
#include "urdf2tsd/parse.hpp"

#include "xml.hpp"

#include <common_compiler/number_grammar.hpp>
#include <vorrik_log/log.hpp>
#include <vorrik_utils/utf8.hpp>

#include <fmt/format.h>

#include <array>
#include <string>

namespace urdf2tsd {
namespace {

using namespace urdf;

constexpr std::string_view kGeomTarget = "urdf2tsd::convert::geom";

[[noreturn]] void fail(std::string message) { throw UrdfParseError(std::move(message)); }

// `node` and `attribute` only word the error, which quotes the text as it was before trimming.
double number(std::string_view text, const pugi::xml_node& node, std::string_view attribute) {
    const auto value = common_compiler::parse_f64(common_compiler::trim_xml_whitespace(text));
    if (!value) fail(fmt::format("<{}> attribute `{}` is not a number: `{}`", node.name(), attribute, text));
    return *value;
}

// The fallback covers absence only; an attribute that is present is parsed even when empty. A null
// node has no attributes, so callers may pass a child that does not exist, as `read_link` does for
// a missing `mass`.
double number_attr(const pugi::xml_node& node, const char* attribute, double fallback) {
    const pugi::xml_attribute found = node.attribute(attribute);
    return found ? number(found.value(), node, attribute) : fallback;
}

// Demands exactly N numbers split by XML whitespace. For N = 3, `1 2 3` passes, with or without
// trailing blanks, while `1 2`, `1 2 3 4` and a missing attribute (read as empty text) throw.
template <std::size_t N>
std::array<double, N> numbers(const pugi::xml_node& node, const char* attribute) {
    const std::string_view text = node.attribute(attribute).value();
    std::array<double, N> out{};
    std::size_t count = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && common_compiler::is_xml_whitespace(text[at])) ++at;
        if (at == text.size()) break;
        std::size_t end = at;
        while (end < text.size() && !common_compiler::is_xml_whitespace(text[end])) ++end;
        // Stops before `at` moves past the surplus token, so `at < text.size()` below tells too
        // many numbers from trailing blanks.
        if (count == N) break;
        out[count++] = number(text.substr(at, end - at), node, attribute);
        at = end;
    }
    if (count != N || at < text.size()) {
        fail(fmt::format("<{}> attribute `{}` needs {} numbers: `{}`", node.name(), attribute, N, text));
    }
    return out;
}

Eigen::Vector3d vec3_attr(const pugi::xml_node& node, const char* attribute, const Eigen::Vector3d& fallback) {
    // Absence is checked first, because `numbers` would see a missing attribute as zero numbers
    // and throw.
    if (!node.attribute(attribute)) return fallback;
    const auto v = numbers<3>(node, attribute);
    return {v[0], v[1], v[2]};
}

std::string required_text(const pugi::xml_node& node, const char* attribute) {
    const pugi::xml_attribute found = node.attribute(attribute);
    if (!found) fail(fmt::format("<{}> has no `{}` attribute", node.name(), attribute));
    return found.value();
}

std::optional<std::string> optional_text(const pugi::xml_node& node, const char* attribute) {
    const pugi::xml_attribute found = node.attribute(attribute);
    if (!found) return std::nullopt;
    return std::string(found.value());
}

Pose read_origin(const pugi::xml_node& parent) {
    const pugi::xml_node origin = parent.child("origin");
    if (!origin) return {};
    // `xyz` and `rpy` fall back to zero separately, so an origin may give just one of them.
    return {vec3_attr(origin, "xyz", Eigen::Vector3d::Zero()), vec3_attr(origin, "rpy", Eigen::Vector3d::Zero())};
}

Geometry read_geometry(const pugi::xml_node& owner, std::string_view link) {
    const pugi::xml_node geometry = owner.child("geometry");
    // pugixml hands back null nodes for missing children, so a missing `geometry` and an empty one
    // both end in the check below. Only the first child counts; later siblings are ignored.
    const pugi::xml_node shape = geometry.first_child();
    if (!shape || shape.type() != pugi::node_element) fail(fmt::format("<{}> of link `{}` has no geometry", owner.name(), link));
    const std::string_view kind = shape.name();
    if (kind == "box") {
        const auto size = numbers<3>(shape, "size");
        return Box{{size[0], size[1], size[2]}};
    }
    // A missing radius or length reads as 0, while a missing box `size` or mesh `filename` throws.
    if (kind == "cylinder") return Cylinder{number_attr(shape, "radius", 0.0), number_attr(shape, "length", 0.0)};
    if (kind == "capsule") return Capsule{number_attr(shape, "radius", 0.0), number_attr(shape, "length", 0.0)};
    if (kind == "sphere") return Sphere{number_attr(shape, "radius", 0.0)};
    if (kind == "mesh") {
        Mesh mesh{required_text(shape, "filename"), std::nullopt};
        // An absent scale stays unset and so remains distinct from an explicit `1 1 1`.
        if (shape.attribute("scale")) mesh.scale = vec3_attr(shape, "scale", Eigen::Vector3d::Ones());
        return mesh;
    }
    fail(fmt::format("unsupported geometry <{}> in link `{}`", kind, link));
}

// Serves both robot-level and visual-level materials. The name may be empty, but a `color` element
// must carry four numbers in `rgba`.
Material read_material(const pugi::xml_node& node) {
    Material material;
    material.name = node.attribute("name").value();
    if (const pugi::xml_node color = node.child("color")) material.color = numbers<4>(color, "rgba");
    if (const pugi::xml_node texture = node.child("texture")) {
        // Robot files carry empty <texture/> elements; they name no image.
        const std::string_view file = texture.attribute("filename").value();
        if (file.empty()) {
            vorrik_log::warn(kGeomTarget, "URDF material `{}` has a <texture> without a file name; it is ignored",
                             material.name);
        } else {
            material.texture = std::string(file);
        }
    }
    return material;
}

Link read_link(const pugi::xml_node& node) {
    Link link;
    // Read first, since the geometry errors below name the link.
    link.name = required_text(node, "name");
    if (const pugi::xml_node inertial = node.child("inertial")) {
        link.inertial.origin = read_origin(inertial);
        // A missing `mass` reads as 0, which the compile step takes as no inertia at all, whatever
        // the tensor says.
        link.inertial.mass = number_attr(inertial.child("mass"), "value", 0.0);
        const pugi::xml_node inertia = inertial.child("inertia");
        link.inertial.ixx = number_attr(inertia, "ixx", 0.0);
        link.inertial.ixy = number_attr(inertia, "ixy", 0.0);
        link.inertial.ixz = number_attr(inertia, "ixz", 0.0);
        link.inertial.iyy = number_attr(inertia, "iyy", 0.0);
        link.inertial.iyz = number_attr(inertia, "iyz", 0.0);
        link.inertial.izz = number_attr(inertia, "izz", 0.0);
    }
    for (const pugi::xml_node visual : node.children("visual")) {
        Visual out{optional_text(visual, "name"), read_origin(visual), read_geometry(visual, link.name), std::nullopt};
        if (const pugi::xml_node material = visual.child("material")) out.material = read_material(material);
        link.visuals.push_back(std::move(out));
    }
    for (const pugi::xml_node collision : node.children("collision")) {
        link.collisions.push_back({optional_text(collision, "name"), read_origin(collision), read_geometry(collision, link.name)});
    }
    return link;
}

// Matches exactly, case included, so `Revolute` is refused. `joint` only words the error.
JointType joint_type(std::string_view text, std::string_view joint) {
    static constexpr std::array<std::pair<std::string_view, JointType>, 7> kTypes{{
        {"revolute", JointType::Revolute},
        {"continuous", JointType::Continuous},
        {"prismatic", JointType::Prismatic},
        {"fixed", JointType::Fixed},
        {"floating", JointType::Floating},
        {"planar", JointType::Planar},
        {"spherical", JointType::Spherical},
    }};
    for (const auto& [name, type] : kTypes) {
        if (name == text) return type;
    }
    fail(fmt::format("joint `{}` has unknown type `{}`", joint, text));
}

Joint read_joint(const pugi::xml_node& node) {
    Joint joint;
    joint.name = required_text(node, "name");
    joint.type = joint_type(required_text(node, "type"), joint.name);
    joint.origin = read_origin(node);
    // A missing `parent` or `child` element is a null node, so it fails here just like a missing
    // `link` attribute.
    joint.parent = required_text(node.child("parent"), "link");
    joint.child = required_text(node.child("child"), "link");
    joint.axis = vec3_attr(node.child("axis"), "xyz", Eigen::Vector3d::UnitX());
    if (const pugi::xml_node limit = node.child("limit")) {
        joint.limit = {number_attr(limit, "lower", 0.0), number_attr(limit, "upper", 0.0),
                       number_attr(limit, "effort", 0.0), number_attr(limit, "velocity", 0.0)};
    }
    // Presence matters: an empty `dynamics` element still sets the optional, with both values 0.
    if (const pugi::xml_node dynamics = node.child("dynamics")) {
        joint.dynamics = Dynamics{number_attr(dynamics, "damping", 0.0), number_attr(dynamics, "friction", 0.0)};
    }
    // Only the presence of these three is kept, for the warnings given when the robot is compiled;
    // their contents are not read.
    joint.calibration = static_cast<bool>(node.child("calibration"));
    joint.mimic = static_cast<bool>(node.child("mimic"));
    joint.safety_controller = static_cast<bool>(node.child("safety_controller"));
    return joint;
}

std::vector<std::string> interfaces(const pugi::xml_node& node) {
    std::vector<std::string> out;
    for (const pugi::xml_node item : node.children("hardwareInterface")) out.emplace_back(item.child_value());
    return out;
}

// Lenient about names: a missing one becomes an empty string. Of the values read here, only a
// `mechanicalReduction` that is not a number throws.
Transmission read_transmission(const pugi::xml_node& node) {
    Transmission transmission;
    transmission.name = node.attribute("name").value();
    // ROS 1 files give the type as a child element, ROS 2 files as either.
    transmission.type = node.attribute("type") ? node.attribute("type").value() : node.child("type").child_value();
    for (const pugi::xml_node joint : node.children("joint")) {
        transmission.joints.push_back({joint.attribute("name").value(), interfaces(joint)});
    }
    for (const pugi::xml_node actuator : node.children("actuator")) {
        TransmissionActuator out{actuator.attribute("name").value(), interfaces(actuator), std::nullopt};
        if (const pugi::xml_node reduction = actuator.child("mechanicalReduction")) {
            // The number is element text, so `text` takes the place of the attribute name in the
            // error.
            out.mechanical_reduction = number(reduction.child_value(), reduction, "text");
        }
        transmission.actuators.push_back(std::move(out));
    }
    return transmission;
}

/// Counts start tags in the text before the document is built, so that a
/// huge robot costs a scan, not its whole tree; a `<` in a comment or CDATA
/// section counts too, which only makes the bound stricter.
void check_element_count(std::string_view bytes) {
    std::size_t elements = 0;
    std::size_t line = 1;
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        if (bytes[at] == '\n') ++line;
        if (bytes[at] != '<' || at + 1 >= bytes.size()) continue;
        const char next = bytes[at + 1];
        // End tags, comments, CDATA, doctype and processing instructions are not elements:
        // `<robot><link/></robot>` counts 2.
        if (next == '/' || next == '!' || next == '?') continue;
        // Exactly `kMaxUrdfElements` elements pass; the next one throws with its line, counted
        // from 1.
        if (++elements > kMaxUrdfElements) fail(fmt::format("more than {} elements at line: {}", kMaxUrdfElements, line));
    }
}

}  // namespace

urdf::Robot parse_urdf(std::string_view bytes) {
    if (!vorrik_utils::is_utf8(bytes)) fail("URDF buffer is not valid UTF-8");
    // Must come before `xml::load`, which builds the whole tree whose size this bounds.
    check_element_count(bytes);
    pugi::xml_document document;
    if (auto failure = xml::load(document, bytes)) fail(std::move(*failure));
    const pugi::xml_node root = document.document_element();
    // Compared in full: unlike in package manifests, a namespace prefix is not stripped.
    if (std::string_view(root.name()) != "robot") fail("URDF root element must be <robot>");
    Robot robot;
    robot.name = root.attribute("name").value();
    // Each list keeps document order. Elements of other names are skipped without a warning.
    for (const pugi::xml_node node : root.children()) {
        const std::string_view kind = node.name();
        if (kind == "link") robot.links.push_back(read_link(node));
        if (kind == "joint") robot.joints.push_back(read_joint(node));
        if (kind == "material") robot.materials.push_back(read_material(node));
        if (kind == "transmission") robot.transmissions.push_back(read_transmission(node));
    }
    return robot;
}

std::string_view urdf::type_name(JointType type) {
    // Indexed by the enum's value, unchecked, so the names must stand in the order of the
    // `JointType` enumerators.
    static constexpr std::array<std::string_view, 7> kNames{"Revolute", "Continuous", "Prismatic", "Fixed",
                                                            "Floating", "Planar",     "Spherical"};
    return kNames[static_cast<std::size_t>(type)];
}

}  // namespace urdf2tsd
