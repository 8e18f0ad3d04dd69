/*
 * Turns the argument list into a `CliArgs`, a help request or an error with its complete text, and
 * prints nothing itself. `parse_cli` first refuses arguments with NUL bytes, then walks the list
 * once from left to right and stops at the first error or help option. Required options are
 * checked after the walk. Whether the numbers make sense together, such as near against far, is
 * left to `run_from_args`.
 */
#include <zirivirid/gs_ibl_baker/cli.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <set>

namespace zirivirid::gs_ibl_baker::imp {
namespace {

constexpr std::string_view kUsage = "Usage: gs_ibl_baker [OPTIONS] --ply <cloud.ply> --out <output-dir>";

// The defaults and possible values are plain text here, not derived from `CliArgs` or the parser,
// so a change there needs the same change here.
std::string help_text() {
    return fmt::format(
        "Capture a Gaussian Splat environment map and bake IBL KTX2 textures.\n\n{}\n\nOptions:\n"
        "      --ply <cloud.ply>\n"
        "      --out <output-dir>\n"
        "      --center <x> <y> <z>\n"
        "      --auto-center <AUTO_CENTER>  [default: mean] [possible values: bounds, mean]\n"
        "      --resolution <RESOLUTION>    [default: 512]\n"
        "      --near <NEAR>                [default: 0.01]\n"
        "      --far <FAR>                  [default: 1000]\n"
        "      --debug                      Keep capture faces and environment.png after KTX2 baking.\n"
        "  -h, --help                       Print help\n\n"
        "Example:\n  gs_ibl_baker --ply cloud.ply --out out\n",
        kUsage);
}

// Builds the whole message, prefix and usage included; `run_from_args` returns it unchanged.
CliError error(std::string message) {
    return {fmt::format("error: {}\n\n{}\n\nFor more information, try '--help'.\n", message, kUsage)};
}

/// Decimal with an optional exponent: no "inf", "nan" or hexadecimal.
std::optional<float> parse_float(std::string_view text) {
    // `std::from_chars` accepts "inf" and "nan", so the character filter has to come first.
    if (text.empty() || text.find_first_not_of("+-.0123456789eE") != std::string_view::npos) return std::nullopt;
    // `std::from_chars` does not take a leading plus: "+1.5" is parsed as "1.5".
    if (text.front() == '+') text.remove_prefix(1);
    float value = 0;
    const auto [end, failed] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must use up the whole text: "1.5e" stops before the "e" and is refused. "1e999"
    // is out of range and is refused too, so a returned value is finite.
    if (failed != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Digits only: a sign is refused, and so is 4294967296, which does not fit 32 bits. Zero passes
// here and is refused by `run_from_args`.
std::optional<std::uint32_t> parse_u32(std::string_view text) {
    std::uint32_t value = 0;
    const auto [end, failed] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || failed != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

// The order of arguments decides the outcome: `--help --bogus` gives the help, while `--bogus
// --help` gives an error. Since required options are checked last, `--help` works alone.
std::variant<CliArgs, HelpRequested, CliError> parse_cli(const std::vector<std::string>& args) {
    // The operating system would cut such an argument at its NUL: a path would name another file.
    for (const std::string& arg : args) {
        if (arg.find('\0') == std::string::npos) continue;
        std::string shown;
        // Spells the NUL as a visible `\0`, so that the message shows the full argument.
        for (const char c : arg) shown += c == '\0' ? std::string("\\0") : std::string(1, c);
        return error(fmt::format("invalid argument '{}': it holds a NUL byte", shown));
    }
    CliArgs out;
    std::set<std::string> seen;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string option = args[i];
        std::optional<std::string> inline_value;
        // Splits at the first equals sign, so `--out=a=b` gives the value "a=b". Short options are
        // not split: `-h=x` ends up as an unexpected argument.
        if (const std::size_t eq = option.find('='); option.starts_with("--") && eq != std::string::npos) {
            inline_value = option.substr(eq + 1);
            option.resize(eq);
        }
        if (option == "-h" || option == "--help") return HelpRequested{help_text()};
        if (option == "--debug") {
            if (inline_value) return error("unexpected value for '--debug'");
            out.debug = true;
            continue;
        }
        if (option == "--center") {
            // Three values, which may begin with a hyphen.
            std::vector<std::string> values;
            // An inline value counts as the first of the three, so `--center=1 2 3` equals
            // `--center 1 2 3`. The following arguments are taken as they come; an option name
            // among them fails as an invalid float.
            if (inline_value) values.push_back(*inline_value);
            while (values.size() < 3 && i + 1 < args.size()) values.push_back(args[++i]);
            if (values.size() < 3) return error(fmt::format("'--center <x> <y> <z>' requires 3 values, but {} were provided", values.size()));
            if (!out.center) out.center.emplace();
            for (const std::string& value : values) {
                const std::optional<float> v = parse_float(value);
                if (!v) return error(fmt::format("invalid value '{}' for '--center <x> <y> <z>': invalid float literal", value));
                out.center->push_back(*v);
            }
            continue;
        }
        static const std::set<std::string, std::less<>> kValued{"--ply", "--out", "--auto-center", "--resolution", "--near", "--far"};
        // Shows the argument as typed, including any inline value. Passing this check is also what
        // lets the last branch below assume `--near` or `--far`.
        if (!kValued.contains(option)) return error(fmt::format("unexpected argument '{}' found", args[i]));
        // `seen` serves both this duplicate check and the search for missing options at the end.
        // `--debug` never enters it and may be repeated.
        if (!seen.insert(option).second) return error(fmt::format("the argument '{}' cannot be used multiple times", option));
        if (!inline_value && i + 1 >= args.size()) return error(fmt::format("a value is required for '{}' but none was supplied", option));
        // Takes the next argument whatever it looks like, so `--near -1` parses as -1 and is
        // refused later by the range check in `run_from_args`.
        const std::string value = inline_value ? *inline_value : args[++i];
        if (option == "--ply") {
            out.ply = value;
        } else if (option == "--out") {
            out.out = value;
        } else if (option == "--auto-center") {
            if (value == "bounds") {
                out.auto_center = AutoCenter::Bounds;
            } else if (value == "mean") {
                out.auto_center = AutoCenter::Mean;
            } else {
                return error(fmt::format("invalid value '{}' for '--auto-center <AUTO_CENTER>'\n  [possible values: bounds, mean]", value));
            }
        } else if (option == "--resolution") {
            const std::optional<std::uint32_t> v = parse_u32(value);
            if (!v) return error(fmt::format("invalid value '{}' for '--resolution <RESOLUTION>': invalid digit found in string", value));
            out.resolution = *v;
        } else {
            const std::optional<float> v = parse_float(value);
            const std::string_view name = option == "--near" ? "--near <NEAR>" : "--far <FAR>";
            if (!v) return error(fmt::format("invalid value '{}' for '{}': invalid float literal", value, name));
            (option == "--near" ? out.near : out.far) = *v;
        }
    }
    // Collects the missing options first, so that one message names both when neither was given.
    std::vector<std::string> missing;
    if (!seen.contains("--ply")) missing.emplace_back("--ply <cloud.ply>");
    if (!seen.contains("--out")) missing.emplace_back("--out <output-dir>");
    if (!missing.empty()) {
        std::string list;
        for (const std::string& m : missing) list += "\n  " + m;
        return error("the following required arguments were not provided:" + list);
    }
    return out;
}

}  // namespace zirivirid::gs_ibl_baker::imp
