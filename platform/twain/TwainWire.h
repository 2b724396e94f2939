#pragma once
// The wire forms of the TWAIN bridge (docs/twain-bridge.md): the 180-byte
// triplet record and each structure a triplet carries, little-endian, in
// the 32-bit natural layout, pointers and handles as 4 zero bytes.
//
// Encoders write exactly the structure's wire size. Decoders read from the
// bytes they are given and fail (false, the structure untouched) when there
// are fewer than the structure's wire size; bytes beyond it are ignored.
// Decoded pointers and handles are null: the other process's are never
// carried.

#include "platform/twain/Twain.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orv::twain {

using Bytes = std::vector<std::uint8_t>;

// Bounds of the bridge.
inline constexpr std::size_t kRecordSize = 180;
// The most triplet data (or answer) one item carries.
inline constexpr std::size_t kMaxPayload = 1000;
// The data size of a triplet's record when no other size is meant.
inline constexpr TW_UINT32 kGenericDataSize = 1000;
// A memory transfer's buffer: 1 byte to MaxBufSize.
inline constexpr TW_UINT32 kMaxMemXferLength = 16777216;
// Processor tags of the record.
inline constexpr TW_UINT16 kProcessorLittleEndian = 0x0505;
inline constexpr TW_UINT16 kProcessorBigEndian = 0x0909;
// Apple-event codes and item types of a triplet.
inline constexpr std::uint32_t kTripletEventClass = 0x4F565445;     // 'OVTE'
inline constexpr std::uint32_t kTripletEventID = 0x4F565449;        // 'OVTI'
inline constexpr std::uint32_t kApplicationSignature = 0x6F765363;  // 'ovSc'
inline constexpr std::uint32_t kRecordItemType = 0x54574149;        // 'TWAI'
inline constexpr std::uint32_t kDataItemType = 0x54574454;          // 'TWDT'
inline constexpr std::uint32_t kImageCountItemType = 0x5457494D;    // 'TWIM'
// The image file, in the private per-user folder.
inline constexpr const char* kImageFileName = ".TwainImage";
// The data source's port and its message ids.
inline constexpr const char* kPortName = "orvswds";
inline constexpr std::int32_t kPortCloseRequest = 4;
inline constexpr std::int32_t kPortTransferReady = 5;

// Wire sizes of the structures.
inline constexpr std::size_t kIdentityWireSize = 160;
inline constexpr std::size_t kCapabilityWireSize = 8;
inline constexpr std::size_t kEventWireSize = 8;
inline constexpr std::size_t kPendingXfersWireSize = 8;
inline constexpr std::size_t kSetupMemXferWireSize = 12;
inline constexpr std::size_t kSetupFileXferWireSize = 260;
// The fixed part of TW_SETUPFILEXFER2 and the name's length word; the name
// follows.
inline constexpr std::size_t kSetupFileXfer2WireSize = 20;
inline constexpr std::size_t kMaxSetupFileXfer2Name = kMaxPayload - kSetupFileXfer2WireSize;
inline constexpr std::size_t kStatusWireSize = 4;
inline constexpr std::size_t kUserInterfaceWireSize = 8;
inline constexpr std::size_t kXferGroupWireSize = 4;
inline constexpr std::size_t kImageInfoWireSize = 44;
inline constexpr std::size_t kImageLayoutWireSize = 28;
inline constexpr std::size_t kImageMemXferWireSize = 40;
inline constexpr std::size_t kNativeHandleWireSize = 4;
// Only the first 1000 of the palette's 1028 bytes travel.
inline constexpr std::size_t kPalette8WireSize = 1000;

// The record of one triplet. The data reference (offset 168) is always
// written as 0 and not kept.
struct TwainEventRec {
  TW_IDENTITY Source;
  TW_UINT32 DG;
  TW_UINT16 Dat;
  TW_UINT16 Msg;
  TW_UINT16 Result;
  TW_UINT32 sizeofpData;
  TW_UINT16 processor;
};

using RecordBytes = std::array<std::uint8_t, kRecordSize>;
RecordBytes EncodeRecord(const TwainEventRec& record);
// False unless `size` is exactly 180.
bool DecodeRecord(const std::uint8_t* bytes, std::size_t size, TwainEventRec& record);

// The wire size of the structure a triplet carries (the minimum for
// DAT_SETUPFILEXFER2, the raw 8-byte form for DAT_CAPABILITY); 0 for a
// triplet without data or unknown.
std::size_t TripletDataSize(TW_UINT32 dg, TW_UINT16 dat);
// How many bytes of a data item are read: its own length, never more than
// 1000 or the record's data size.
std::size_t PayloadLength(std::size_t itemSize, TW_UINT32 recordDataSize);
// Memory.Length of a memory transfer within 1 byte to 16 MiB.
bool IsValidMemXferLength(TW_UINT32 length);

// The client name of an identity: ProductName as a Pascal string (a length
// above 33 cut to 33), or, when its first byte is "A", as a C string ending
// at its first 0 byte or the field's end.
std::string ClientName(const TW_IDENTITY& identity);

Bytes Encode(const TW_IDENTITY& value);
bool Decode(const std::uint8_t* bytes, std::size_t size, TW_IDENTITY& value);
Bytes Encode(const TW_CAPABILITY& value);
bool Decode(const std::uint8_t* bytes, std::size_t size, TW_CAPABILITY& value);
Bytes Encode(const TW_EVENT& value);
bool Decode(const std::uint8_t* bytes, std::size_t size, TW_EVENT& value);
Bytes Encode(const TW_PENDINGXFERS& value);
bool Decode(const std::uint8_t* bytes, std::size_t size, TW_PENDINGXFERS& value);
Bytes Encode(const TW_SETUPMEMXFER& value);
bool Decode(const std::uint8_t* bytes, std::size_t size, TW_SETUPMEMXFER& value);
Bytes Encode(const TW_SETUPFILEXFER& value);
bool Decode(const std::uint8_t* bytes, std::size_t size, TW_SETUPFILEXFER& value);
// The name (UTF-8) travels after the fixed part; empty Bytes when it is
// longer than 980 bytes. Decoding fails when the name's bytes are not all
// there, or when it holds a 0 byte.
Bytes Encode(const TW_SETUPFILEXFER2& value, std::string_view name);
bool Decode(const std::uint8_t* bytes, std::size_t size, TW_SETUPFILEXFER2& value,
            std::string& name);
Bytes Encode(const TW_STATUS& value);
bool Decode(const std::uint8_t* bytes, std::size_t size, TW_STATUS& value);
Bytes Encode(const TW_USERINTERFACE& value);
bool Decode(const std::uint8_t* bytes, std::size_t size, TW_USERINTERFACE& value);
Bytes Encode(const TW_IMAGEINFO& value);
bool Decode(const std::uint8_t* bytes, std::size_t size, TW_IMAGEINFO& value);
Bytes Encode(const TW_IMAGELAYOUT& value);
bool Decode(const std::uint8_t* bytes, std::size_t size, TW_IMAGELAYOUT& value);
Bytes Encode(const TW_IMAGEMEMXFER& value);
bool Decode(const std::uint8_t* bytes, std::size_t size, TW_IMAGEMEMXFER& value);
// The first 1000 bytes; decoding clears the colours that do not travel.
Bytes Encode(const TW_PALETTE8& value);
bool Decode(const std::uint8_t* bytes, std::size_t size, TW_PALETTE8& value);
// DAT_XFERGROUP's data group.
Bytes EncodeXferGroup(TW_UINT32 group);
bool DecodeXferGroup(const std::uint8_t* bytes, std::size_t size, TW_UINT32& group);
// DAT_IMAGENATIVEXFER's handle slot: 4 zero bytes.
Bytes EncodeNativeHandle();

}  // namespace orv::twain
