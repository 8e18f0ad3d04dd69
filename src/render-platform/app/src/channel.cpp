/*
 * Gives the channel errors their messages; those with a `Kind` also keep it, so callers can tell a
 * full, empty or timed out channel from a closed one.
 */
#include <render_platform/app/channel.hpp>

namespace render_platform::app::channel {

SendError::SendError() : vorrik_utils::Error("sending on a closed channel") {}

// Every kind other than `Full` gets the message for a closed channel.
TrySendError::TrySendError(Kind kind)
    : vorrik_utils::Error(kind == Kind::Full ? "sending on a full channel" : "sending on a closed channel"), kind_(kind) {}

TryRecvError::TryRecvError(Kind kind)
    : vorrik_utils::Error(kind == Kind::Empty ? "receiving on an empty channel" : "receiving on a closed channel"),
      kind_(kind) {}

RecvError::RecvError() : vorrik_utils::Error("receiving on a closed channel") {}

RecvTimeoutError::RecvTimeoutError(Kind kind)
    : vorrik_utils::Error(kind == Kind::Timeout ? "timed out waiting on channel" : "channel is empty and sending half is closed"),
      kind_(kind) {}

}  // namespace render_platform::app::channel
