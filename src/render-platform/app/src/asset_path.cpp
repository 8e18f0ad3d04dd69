/*
 * Splits asset path text into source, path and label, and joins them again.
 */
#include <render_platform/app/asset_path.hpp>

#include <vorrik_utils/path.hpp>

namespace render_platform::app {

AssetPath AssetPath::parse(std::string_view text) {
    AssetPath out;
    if (const std::size_t scheme = text.find("://"); scheme != std::string_view::npos) {
        out.source_ = AssetSourceId(std::string(text.substr(0, scheme)));
        text.remove_prefix(scheme + 3);
    }
    if (const std::size_t hash = text.rfind('#'); hash != std::string_view::npos) {
        out.label_ = std::string(text.substr(hash + 1));
        text = text.substr(0, hash);
    }
    out.path_ = std::filesystem::path(std::string(text));
    return out;
}

std::string AssetPath::extension() const {
    const std::string extension = path_.extension().string();
    // Drops the leading dot, so "a.tar.gz" gives "gz".
    return extension.empty() ? extension : extension.substr(1);
}

std::string AssetPath::to_string() const {
    std::string out;
    if (source_.name()) out += *source_.name() + "://";
    out += vorrik_utils::path::display(path_);
    if (label_) out += "#" + *label_;
    return out;
}

}  // namespace render_platform::app
