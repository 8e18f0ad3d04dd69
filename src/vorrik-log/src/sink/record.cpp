/*
 * Turns a log event, or plain text, into a LogRecord that owns its strings, so a sink may keep the
 * record after the event is gone. from_event passes the event's fields one by one through a
 * visitor, which splits them into the message and a line of `name = value` pairs, and takes the
 * location from the normalized metadata. Both factories stamp the moment the record is built.
 */
#include <vorrik_log/sink/record.hpp>

namespace vorrik_log::sink {

namespace {

// Collects an event's fields: the message on its own, the rest as
// `name = value` pairs. Every value takes its debug form.
struct RecordVisitor {
    std::string message;
    std::string fields;

    void visit(const facade::Field& field) {
        if (field.name == "message") {
            field.value.render_debug(message);
        } else if (field.name == "log.target" || field.name == "log.file" || field.name == "log.line" ||
                   field.name == "log.module_path") {
            // The bridged record's location, already in the metadata.
        } else {
            // The space goes in front of a pair only when another precedes it, so `count` 3 and
            // `ok` true give `count = 3 ok = true` with no blank at either end.
            if (!fields.empty()) fields += ' ';
            fields += field.name;
            fields += " = ";
            field.value.render_debug(fields);
        }
    }
};

// Absent text stays absent, while an empty view becomes an empty string, not nullopt.
std::optional<std::string> owned(const std::optional<std::string_view>& text) {
    return text ? std::optional<std::string>(std::string(*text)) : std::nullopt;
}

}  // namespace

LogRecord LogRecord::from_event(const facade::Event& event) {
    const facade::Metadata& metadata = event.normalized();
    RecordVisitor visitor;
    for (const facade::Field& field : event.fields) visitor.visit(field);
    return LogRecord{
        .level = metadata.level,
        .target = std::string(metadata.target),
        .name = std::string(metadata.name),
        .message = std::move(visitor.message),
        .fields = std::move(visitor.fields),
        .module_path = owned(metadata.module_path),
        .file = owned(metadata.file),
        .line = metadata.line,
        .timestamp = std::chrono::system_clock::now(),
    };
}

LogRecord LogRecord::synthetic(facade::Level level, std::string_view target, std::string_view message) {
    return LogRecord{
        .level = level,
        .target = std::string(target),
        .name = "vorrik.synthetic",
        .message = std::string(message),
        .fields = {},
        .module_path = std::nullopt,
        .file = std::nullopt,
        .line = std::nullopt,
        .timestamp = std::chrono::system_clock::now(),
    };
}

}  // namespace vorrik_log::sink
