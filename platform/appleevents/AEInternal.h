#pragma once
// What a descriptor holds, and the wire form of one event
// (docs/twain-bridge.md, "Messages").

#include "platform/appleevents/AppleEvents.h"

#include <cstdint>
#include <vector>

struct OpaqueAEDataStorage {
  struct Item {
    DescType type;
    std::vector<std::uint8_t> data;
  };
  // A plain descriptor's bytes.
  std::vector<std::uint8_t> bytes;
  // A list's items; an event's direct object (its one descriptor when
  // directIsList is false).
  std::vector<Item> items;
  // An event's fields.
  AEEventClass eventClass = 0;
  AEEventID eventID = 0;
  std::uint32_t returnID = 0;
  OSType target = 0;
  bool hasDirectObject = false;
  bool directIsList = true;
};

namespace orv::ae {

inline constexpr std::uint32_t kRequestKind = 0x61657674;  // 'aevt'
inline constexpr std::uint32_t kReplyKind = 0x61657270;    // 'aerp'
// A request that is answered by no reply (kAENoReply).
inline constexpr std::uint32_t kNoReplyKind = 0x61656E72;  // 'aenr'
// The item count of a direct object that is one descriptor, not a list:
// exactly one item follows.
inline constexpr std::uint32_t kPlainDirectCount = 0xFFFFFFFF;
inline constexpr AEEventID kReplyEventID = 0x616E7372;  // 'ansr'
inline constexpr std::size_t kMessageHeaderSize = 24;

struct WireMessage {
  std::uint32_t kind = 0;
  std::uint32_t eventClass = 0;
  std::uint32_t eventID = 0;
  std::uint32_t returnID = 0;
  std::int32_t error = 0;
  std::vector<OpaqueAEDataStorage::Item> items;
  // The one item is the direct object itself.
  bool plainDirect = false;
};

// Appends the message's frame to `frame`; false (nothing appended) when it
// exceeds the bound or has too many items.
bool EncodeMessage(const WireMessage& message, std::vector<std::uint8_t>& frame);
// False when the body is not one whole message.
bool DecodeMessage(const std::vector<std::uint8_t>& body, WireMessage& message);

// A new event descriptor from a message, and the message of an event.
OSErr EventFromMessage(const WireMessage& message, AppleEvent* event);
WireMessage MessageFromEvent(const AppleEvent& event, std::uint32_t kind);

}  // namespace orv::ae
