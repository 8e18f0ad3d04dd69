#pragma once

// The error of every fallible client operation; its texts are fixed.

#include <vorrik_utils/error.hpp>

#include <cstdint>
#include <string>

namespace vorrik_render {

/// How long any blocking wait of the client lasts before it gives up, so a
/// stuck renderer never hangs the caller.
inline constexpr std::uint32_t kChannelWaitSeconds = 30;

/// The text of a client wait that ran out.
inline constexpr const char* kTimedOutText = "timed out waiting on channel";

/// What a request or a wait meets once a fatal error ended the renderer
/// thread, before that error's text.
inline constexpr const char* kThreadFailedText = "the render thread ended by a fatal error: ";

class RenderError : public vorrik_utils::Error {
public:
    enum class Kind : std::uint8_t { RenderClosed, InvalidArgument, InvalidFile, Unknown, Capture };

    static RenderError render_closed() { return RenderError(Kind::RenderClosed, {}); }
    static RenderError invalid_argument() { return RenderError(Kind::InvalidArgument, {}); }
    static RenderError invalid_file() { return RenderError(Kind::InvalidFile, {}); }
    static RenderError unknown(std::string text) { return RenderError(Kind::Unknown, std::move(text)); }
    /// `Unknown` "the render thread ended by a fatal error: {fatal}": not a
    /// close anyone asked for.
    static RenderError thread_failed(const std::string& fatal) { return unknown(kThreadFailedText + fatal); }
    /// `text` is the capture's receive error.
    static RenderError capture(std::string text) { return RenderError(Kind::Capture, std::move(text)); }

    Kind kind() const noexcept { return kind_; }
    /// The payload of `Unknown` and `Capture`; empty otherwise.
    const std::string& detail() const noexcept { return detail_; }

private:
    RenderError(Kind kind, std::string detail);

    Kind kind_;
    std::string detail_;
};

}  // namespace vorrik_render
