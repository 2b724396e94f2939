#pragma once
// A triplet's data on its way to the scanning application and its answer
// on the way back into the TWAIN application's structures
// (docs/twain-bridge.md, "Sending and reading back").

#include "platform/twain/Twain.h"
#include "platform/twain/TwainWire.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orv::twainsource {

using twain::Bytes;

// What a triplet sends: the data item and the record's data size.
struct OutgoingData {
  Bytes bytes;
  TW_UINT32 dataSize = twain::kGenericDataSize;
  // DAT_SETUPFILEXFER2: the bytes the application's name held (its length
  // and the 0), the most its answer may put back.
  std::size_t nameRoom = 0;
};

// Writes the data of the triplet. TWCC_SUCCESS, or the condition code of a
// triplet that cannot be sent (TWCC_BADVALUE).
TW_UINT16 EncodeTripletData(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, const void* pData,
                            OutgoingData& out);

// One item of the reply's direct object.
struct ReplyItem {
  std::uint32_t type = 0;
  Bytes bytes;
};

// A reply's items, read.
struct TripletReply {
  twain::TwainEventRec record{};
  Bytes data;
  std::uint32_t imageCount = 0;
};

// False when the items do not fit a reply: the record missing or not 180
// bytes, a data item above 1000 bytes, an image count not 4 bytes, an item
// of another type where one of these stands.
bool ReadReply(const std::vector<ReplyItem>& items, TripletReply& reply);

// The bytes waiting in ".TwainImage" of the private folder, at most `most`
// from its start, read only from a regular file of this user, never
// through a link. False when there is no such file.
bool ReadTwainImage(std::size_t most, Bytes& out);

// Copies the answer into the application's data and answers the TWRC;
// `conditionCode` is set when the copy itself fails (TWCC_OPERATIONERROR
// for an answer that does not fit, TWCC_LOWMEMORY), and the data is then
// untouched.
TW_UINT16 CopyAnswer(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* pData,
                     const TripletReply& reply, std::size_t nameRoom, TW_UINT16* conditionCode);

}  // namespace orv::twainsource
