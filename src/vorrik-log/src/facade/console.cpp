/*
 * Renders an event as one line of text and gives it straight to a spdlog sink, without a spdlog
 * logger. The constructor fixes the layout of time, level and text; `on_event` builds the text.
 * Origin and level come from the normalized metadata, so a bridged record shows its real target.
 */
#include <vorrik_log/facade/console.hpp>

#include <spdlog/details/log_msg.h>
#include <spdlog/pattern_formatter.h>

#include <array>
#include <iterator>
#include <string>

namespace vorrik_log::facade {

namespace {

// Indexed by the numeric value of `Level`, so the order must match that enum.
constexpr std::array<spdlog::level::level_enum, 5> spdlog_levels = {
    spdlog::level::trace, spdlog::level::debug, spdlog::level::info, spdlog::level::warn, spdlog::level::err};

// Our level names, right-aligned to five characters, in place of spdlog's.
class LevelFlag final : public spdlog::custom_flag_formatter {
public:
    void format(const spdlog::details::log_msg& msg, const std::tm&, spdlog::memory_buf_t& dest) override {
        std::string_view text = "ERROR";
        switch (msg.level) {
            case spdlog::level::trace: text = "TRACE"; break;
            case spdlog::level::debug: text = "DEBUG"; break;
            case spdlog::level::info: text = " INFO"; break;
            case spdlog::level::warn: text = " WARN"; break;
            default: break;
        }
        dest.append(text.data(), text.data() + text.size());
    }
    std::unique_ptr<custom_flag_formatter> clone() const override { return std::make_unique<LevelFlag>(); }
};

bool is_bridge_field(std::string_view name) {
    return name == "log.target" || name == "log.module_path" || name == "log.file" || name == "log.line";
}

}  // namespace

ConsoleLayer::ConsoleLayer(std::shared_ptr<spdlog::sinks::sink> output) : output_(std::move(output)) {
    auto formatter = std::make_unique<spdlog::pattern_formatter>(spdlog::pattern_time_type::utc);
    // The flag must be added before `set_pattern`, which compiles the pattern and looks up `*`
    // there. `%^` and `%$` bound the coloured part, here the level alone.
    formatter->add_flag<LevelFlag>('*');
    formatter->set_pattern("%Y-%m-%dT%H:%M:%S.%fZ %^%*%$ %v");
    output_->set_formatter(std::move(formatter));
}

void ConsoleLayer::on_event(const Event& event) {
    const Metadata& metadata = event.normalized();
    std::string line(metadata.target);
    line += ':';
    // Two passes put the message first wherever it stands in the fields: target `app`, `port=80`
    // and message `started` give `app: started port=80`.
    for (const Field& field : event.fields) {
        if (field.name != "message") continue;
        line += ' ';
        field.value.render_debug(line);
    }
    for (const Field& field : event.fields) {
        // The bridge's own fields repeat the metadata, so they stay out of the line.
        if (field.name == "message" || is_bridge_field(field.name)) continue;
        line += ' ';
        line += field.name;
        line += '=';
        field.value.render_debug(line);
    }
    const auto index = static_cast<std::size_t>(metadata.level);
    // A level outside the table is shown as an error instead of reading past its end.
    const auto level = index < spdlog_levels.size() ? spdlog_levels[index] : spdlog::level::err;
    // `log_msg` holds views of the target and `line`; both live until the sink returns.
    output_->log(spdlog::details::log_msg(metadata.target, level, line));
}

}  // namespace vorrik_log::facade
