/*
 * Turns an event message into bytes and back, and moves its fields between that form and an event
 * descriptor. A sender goes from MessageFromEvent to EncodeMessage, and a receiver from
 * DecodeMessage to EventFromMessage. The body is six 32-bit header fields, 24 bytes, followed by
 * each item's type, size and data. Both directions hold to the same bounds on items and size, and
 * neither changes its output when it fails.
 */
#include "platform/appleevents/AEInternal.h"
#include "platform/cf/LocalSocket.h"

namespace orv::ae {

namespace {

// Lowest byte first, whatever the machine's own order: 0x61657674 is written as 74 76 65 61.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Checks no bounds: the caller makes sure that four bytes follow `at`. The cast comes before the
// shift so that a high byte is not shifted into the sign of an int.
std::uint32_t Get32(const std::vector<std::uint8_t>& in, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(in[at + i]) << (8 * i);
  return value;
}

}  // namespace

bool EncodeMessage(const WireMessage& message, std::vector<std::uint8_t>& frame) {
  if (message.items.size() > kMaxItems) return false;
  if (message.plainDirect && message.items.size() != 1) return false;
  std::vector<std::uint8_t> body;
  Put32(body, message.kind);
  Put32(body, message.eventClass);
  Put32(body, message.eventID);
  Put32(body, message.returnID);
  Put32(body, static_cast<std::uint32_t>(message.error));
  Put32(body,
        message.plainDirect ? kPlainDirectCount : static_cast<std::uint32_t>(message.items.size()));
  for (const auto& item : message.items) {
    // Tested before the size is narrowed to 32 bits and the data copied. The test after the insert
    // then bounds the sum of all items.
    if (item.data.size() > kMaxMessageSize) return false;
    Put32(body, item.type);
    Put32(body, static_cast<std::uint32_t>(item.data.size()));
    body.insert(body.end(), item.data.begin(), item.data.end());
    if (body.size() > kMaxMessageSize) return false;
  }
  orv::cf::AppendFrame(frame, body.data(), body.size());
  return true;
}

bool DecodeMessage(const std::vector<std::uint8_t>& body, WireMessage& message) {
  if (body.size() < kMessageHeaderSize || body.size() > kMaxMessageSize) return false;
  WireMessage decoded;
  decoded.kind = Get32(body, 0);
  decoded.eventClass = Get32(body, 4);
  decoded.eventID = Get32(body, 8);
  decoded.returnID = Get32(body, 12);
  decoded.error = static_cast<std::int32_t>(Get32(body, 16));
  decoded.plainDirect = Get32(body, 20) == kPlainDirectCount;
  const std::uint32_t count = decoded.plainDirect ? 1 : Get32(body, 20);
  if (count > kMaxItems) return false;
  std::size_t at = kMessageHeaderSize;
  for (std::uint32_t i = 0; i < count; ++i) {
    // `at` never passes the end, so the subtraction cannot wrap around. Sizes are compared with
    // what is left, not added to `at`, for the same reason.
    if (body.size() - at < 8) return false;
    const std::uint32_t type = Get32(body, at);
    const std::uint32_t size = Get32(body, at + 4);
    at += 8;
    if (size > body.size() - at) return false;
    decoded.items.push_back(
        {type, std::vector<std::uint8_t>(body.begin() + at, body.begin() + at + size)});
    at += size;
  }
  // Bytes behind the last item make the body invalid. One item of 3 bytes needs exactly 24 + 8 + 3
  // = 35.
  if (at != body.size()) return false;
  message = std::move(decoded);
  return true;
}

// The caller owns the new storage and frees it with AEDisposeDesc. A list without items arrives as
// no direct object at all, and the message's error is not carried into the event.
OSErr EventFromMessage(const WireMessage& message, AppleEvent* event) {
  auto* storage = new OpaqueAEDataStorage;
  storage->eventClass = message.eventClass;
  storage->eventID = message.eventID;
  storage->returnID = message.returnID;
  storage->items = message.items;
  storage->hasDirectObject = !message.items.empty();
  storage->directIsList = !message.plainDirect;
  event->descriptorType = typeAppleEvent;
  event->dataHandle = storage;
  return 0;
}

// A descriptor that is no event gives a message with its kind set and the other fields zero.
WireMessage MessageFromEvent(const AppleEvent& event, std::uint32_t kind) {
  WireMessage message;
  message.kind = kind;
  if (event.descriptorType == typeAppleEvent && event.dataHandle) {
    message.eventClass = event.dataHandle->eventClass;
    message.eventID = event.dataHandle->eventID;
    message.returnID = event.dataHandle->returnID;
    if (event.dataHandle->hasDirectObject) {
      message.items = event.dataHandle->items;
      message.plainDirect = !event.dataHandle->directIsList;
    }
  }
  return message;
}

}  // namespace orv::ae
