/*
 * Converts the bridge's triplet record and the structures it carries between C++ values and fixed
 * little-endian layouts. An encoder starts from zeroed bytes of the wire size and writes fields at
 * literal offsets through WireWriter, so padding and pointer slots stay 0; the matching decoder
 * checks the size, then reads the same offsets through WireReader. Offsets therefore have to
 * change in pairs, together with the size constants in TwainWire.h. No state is kept between
 * calls.
 */
#include "platform/twain/TwainWire.h"

#include "platform/twain/WireBytes.h"

#include <algorithm>
#include <cstring>

namespace orv::twain {

namespace {

// Whole goes first, then Frac: Whole -2 with Frac 0x8000, which is -1.5, is written as FE FF 00
// 80. The cast keeps the sign bits, and GetFix32 casts them back.
void PutFix32(WireWriter& out, std::size_t at, const TW_FIX32& value) {
  out.U16(at, static_cast<TW_UINT16>(value.Whole));
  out.U16(at + 2, value.Frac);
}

TW_FIX32 GetFix32(const WireReader& in, std::size_t at) {
  return TW_FIX32{static_cast<TW_INT16>(in.U16(at)), in.U16(at + 2)};
}

void PutFrame(WireWriter& out, std::size_t at, const TW_FRAME& frame) {
  PutFix32(out, at, frame.Left);
  PutFix32(out, at + 4, frame.Top);
  PutFix32(out, at + 8, frame.Right);
  PutFix32(out, at + 12, frame.Bottom);
}

TW_FRAME GetFrame(const WireReader& in, std::size_t at) {
  return TW_FRAME{GetFix32(in, at), GetFix32(in, at + 4), GetFix32(in, at + 8),
                  GetFix32(in, at + 12)};
}

// Covers 160 bytes from `at`. The four strings take 34 bytes each, from 12, 56, 90 and 124. Bytes
// 50, 51, 158 and 159 are padding and are not written, so the buffer has to be zeroed beforehand.
void PutIdentity(WireWriter& out, std::size_t at, const TW_IDENTITY& id) {
  out.U32(at, id.Id);
  out.U16(at + 4, id.Version.MajorNum);
  out.U16(at + 6, id.Version.MinorNum);
  out.U16(at + 8, id.Version.Language);
  out.U16(at + 10, id.Version.Country);
  out.Raw(at + 12, id.Version.Info, sizeof id.Version.Info);
  out.U16(at + 46, id.ProtocolMajor);
  out.U16(at + 48, id.ProtocolMinor);
  out.U32(at + 52, id.SupportedGroups);
  out.Raw(at + 56, id.Manufacturer, sizeof id.Manufacturer);
  out.Raw(at + 90, id.ProductFamily, sizeof id.ProductFamily);
  out.Raw(at + 124, id.ProductName, sizeof id.ProductName);
}

TW_IDENTITY GetIdentity(const WireReader& in, std::size_t at) {
  TW_IDENTITY id{};
  id.Id = in.U32(at);
  id.Version.MajorNum = in.U16(at + 4);
  id.Version.MinorNum = in.U16(at + 6);
  id.Version.Language = in.U16(at + 8);
  id.Version.Country = in.U16(at + 10);
  in.Raw(at + 12, id.Version.Info, sizeof id.Version.Info);
  id.ProtocolMajor = in.U16(at + 46);
  id.ProtocolMinor = in.U16(at + 48);
  id.SupportedGroups = in.U32(at + 52);
  in.Raw(at + 56, id.Manufacturer, sizeof id.Manufacturer);
  in.Raw(at + 90, id.ProductFamily, sizeof id.ProductFamily);
  in.Raw(at + 124, id.ProductName, sizeof id.ProductName);
  return id;
}

}  // namespace

RecordBytes EncodeRecord(const TwainEventRec& record) {
  RecordBytes bytes{};
  WireWriter out(bytes.data(), bytes.size());
  PutIdentity(out, 0, record.Source);
  out.U32(160, record.DG);
  out.U16(164, record.Dat);
  out.U16(166, record.Msg);
  out.U32(168, 0);
  out.U16(172, record.Result);
  // The size word lies at 174, which is not a multiple of 4. Writing it byte by byte needs no
  // alignment, while copying a naturally aligned struct would shift this field and the tag after
  // it.
  out.U32(174, record.sizeofpData);
  out.U16(178, record.processor);
  return bytes;
}

bool DecodeRecord(const std::uint8_t* bytes, std::size_t size, TwainEventRec& record) {
  // Unlike the structure decoders, this refuses a longer buffer too. The processor tag is handed
  // back as read; the fields are taken as little-endian whatever it says.
  if (size != kRecordSize) return false;
  WireReader in(bytes, size);
  record.Source = GetIdentity(in, 0);
  record.DG = in.U32(160);
  record.Dat = in.U16(164);
  record.Msg = in.U16(166);
  record.Result = in.U16(172);
  record.sizeofpData = in.U32(174);
  record.processor = in.U16(178);
  return true;
}

// The group is looked at before the type, so an image type under DG_CONTROL gives 0, just as an
// unknown type does.
std::size_t TripletDataSize(TW_UINT32 dg, TW_UINT16 dat) {
  if (dg == DG_CONTROL) {
    switch (dat) {
      case DAT_CAPABILITY:
        return kCapabilityWireSize;
      case DAT_EVENT:
        return kEventWireSize;
      case DAT_IDENTITY:
        return kIdentityWireSize;
      case DAT_PENDINGXFERS:
        return kPendingXfersWireSize;
      case DAT_SETUPMEMXFER:
        return kSetupMemXferWireSize;
      case DAT_SETUPFILEXFER:
        return kSetupFileXferWireSize;
      case DAT_SETUPFILEXFER2:
        return kSetupFileXfer2WireSize;
      case DAT_STATUS:
        return kStatusWireSize;
      case DAT_USERINTERFACE:
        return kUserInterfaceWireSize;
      case DAT_XFERGROUP:
        return kXferGroupWireSize;
      default:
        return 0;
    }
  }
  if (dg == DG_IMAGE) {
    switch (dat) {
      case DAT_IMAGEINFO:
        return kImageInfoWireSize;
      case DAT_IMAGELAYOUT:
        return kImageLayoutWireSize;
      case DAT_IMAGEMEMXFER:
        return kImageMemXferWireSize;
      case DAT_IMAGENATIVEXFER:
        return kNativeHandleWireSize;
      case DAT_PALETTE8:
        return kPalette8WireSize;
      default:
        return 0;
    }
  }
  return 0;
}

std::size_t PayloadLength(std::size_t itemSize, TW_UINT32 recordDataSize) {
  // An item of 1200 bytes with a record size of 1000 gives 1000, 44 with 1000 gives 44, and 1000
  // with 8 gives 8. The cast is there because the list form of std::min needs one common type.
  return std::min({itemSize, kMaxPayload, static_cast<std::size_t>(recordDataSize)});
}

bool IsValidMemXferLength(TW_UINT32 length) { return length >= 1 && length <= kMaxMemXferLength; }

std::string ClientName(const TW_IDENTITY& identity) {
  const char* field = identity.ProductName;
  const std::size_t room = sizeof identity.ProductName;
  // 'A' is 65, more than any length that fits this 34-byte field, so it cannot be confused with a
  // fitting Pascal length. strnlen stops at the field's end when there is no 0 byte.
  if (field[0] == 'A') return std::string(field, strnlen(field, room));
  // The bytes 5, S, c, a, n, X give "ScanX", a first byte of 0 gives an empty name, and 200 is cut
  // to the 33 bytes after the length byte.
  const std::size_t length = std::min<std::size_t>(static_cast<unsigned char>(field[0]), room - 1);
  return std::string(field + 1, length);
}

Bytes Encode(const TW_IDENTITY& value) {
  Bytes bytes(kIdentityWireSize);
  WireWriter out(bytes.data(), bytes.size());
  PutIdentity(out, 0, value);
  return bytes;
}

bool Decode(const std::uint8_t* bytes, std::size_t size, TW_IDENTITY& value) {
  // The reader answers 0 past its end, so without this check a short buffer would give zeroed
  // fields and still report success.
  if (size < kIdentityWireSize) return false;
  value = GetIdentity(WireReader(bytes, size), 0);
  return true;
}

Bytes Encode(const TW_CAPABILITY& value) {
  Bytes bytes(kCapabilityWireSize);
  WireWriter out(bytes.data(), bytes.size());
  out.U16(0, value.Cap);
  out.U16(2, value.ConType);
  return bytes;
}

bool Decode(const std::uint8_t* bytes, std::size_t size, TW_CAPABILITY& value) {
  if (size < kCapabilityWireSize) return false;
  WireReader in(bytes, size);
  // The handle is overwritten with null and not freed, so a caller whose value owns a container
  // has to release it first.
  value = TW_CAPABILITY{in.U16(0), in.U16(2), nullptr};
  return true;
}

Bytes Encode(const TW_EVENT& value) {
  Bytes bytes(kEventWireSize);
  // TWMessage follows the 4-byte slot of the event pointer; bytes 6 and 7 are tail padding.
  WireWriter(bytes.data(), bytes.size()).U16(4, value.TWMessage);
  return bytes;
}

bool Decode(const std::uint8_t* bytes, std::size_t size, TW_EVENT& value) {
  if (size < kEventWireSize) return false;
  value = TW_EVENT{nullptr, WireReader(bytes, size).U16(4)};
  return true;
}

Bytes Encode(const TW_PENDINGXFERS& value) {
  Bytes bytes(kPendingXfersWireSize);
  WireWriter out(bytes.data(), bytes.size());
  out.U16(0, value.Count);
  out.U32(4, value.EOJ);
  return bytes;
}

bool Decode(const std::uint8_t* bytes, std::size_t size, TW_PENDINGXFERS& value) {
  if (size < kPendingXfersWireSize) return false;
  WireReader in(bytes, size);
  value = TW_PENDINGXFERS{};
  value.Count = in.U16(0);
  value.EOJ = in.U32(4);
  return true;
}

Bytes Encode(const TW_SETUPMEMXFER& value) {
  Bytes bytes(kSetupMemXferWireSize);
  WireWriter out(bytes.data(), bytes.size());
  out.U32(0, value.MinBufSize);
  out.U32(4, value.MaxBufSize);
  out.U32(8, value.Preferred);
  return bytes;
}

bool Decode(const std::uint8_t* bytes, std::size_t size, TW_SETUPMEMXFER& value) {
  if (size < kSetupMemXferWireSize) return false;
  WireReader in(bytes, size);
  value = TW_SETUPMEMXFER{in.U32(0), in.U32(4), in.U32(8)};
  return true;
}

Bytes Encode(const TW_SETUPFILEXFER& value) {
  Bytes bytes(kSetupFileXferWireSize);
  WireWriter out(bytes.data(), bytes.size());
  // The whole array travels, including bytes after the name's end, which keeps Format at the fixed
  // offset 256.
  out.Raw(0, value.FileName, sizeof value.FileName);
  out.U16(256, value.Format);
  out.U16(258, static_cast<TW_UINT16>(value.VRefNum));
  return bytes;
}

bool Decode(const std::uint8_t* bytes, std::size_t size, TW_SETUPFILEXFER& value) {
  if (size < kSetupFileXferWireSize) return false;
  WireReader in(bytes, size);
  in.Raw(0, value.FileName, sizeof value.FileName);
  value.Format = in.U16(256);
  value.VRefNum = static_cast<TW_INT16>(in.U16(258));
  return true;
}

// The pointer in value is not read; the text comes from name and travels without a terminator.
// "a.bmp" gives 25 bytes, with 5 in the length word at 16. Bytes 0 to 3 (the pointer slot), 10 and
// 11 stay 0.
Bytes Encode(const TW_SETUPFILEXFER2& value, std::string_view name) {
  // An empty result can only mean refusal, since an accepted name, even an empty one, gives at
  // least 20 bytes.
  if (name.size() > kMaxSetupFileXfer2Name) return Bytes();
  Bytes bytes(kSetupFileXfer2WireSize + name.size());
  WireWriter out(bytes.data(), bytes.size());
  out.U16(4, value.FileNameType);
  out.U16(6, value.Format);
  out.U16(8, static_cast<TW_UINT16>(value.VRefNum));
  out.U32(12, value.parID);
  out.U32(16, static_cast<TW_UINT32>(name.size()));
  out.Raw(20, name.data(), name.size());
  return bytes;
}

bool Decode(const std::uint8_t* bytes, std::size_t size, TW_SETUPFILEXFER2& value,
            std::string& name) {
  if (size < kSetupFileXfer2WireSize) return false;
  WireReader in(bytes, size);
  const TW_UINT32 length = in.U32(16);
  // The size check above keeps the subtraction from wrapping below zero. With a size of 25, a
  // length of 5 passes and 6 fails.
  if (length > kMaxSetupFileXfer2Name || length > size - kSetupFileXfer2WireSize) return false;
  const char* text = reinterpret_cast<const char*>(bytes + kSetupFileXfer2WireSize);
  // A name with a 0 byte inside would read shorter as a C string than as a std::string. A length
  // of 0 passes and gives an empty name.
  if (std::memchr(text, 0, length) != nullptr) return false;
  // Both outputs are written only after the last check, so a failure leaves name untouched as well
  // as value.
  value = TW_SETUPFILEXFER2{nullptr, in.U16(4), in.U16(6), static_cast<TW_INT16>(in.U16(8)),
                            in.U32(12)};
  name.assign(text, length);
  return true;
}

Bytes Encode(const TW_STATUS& value) {
  Bytes bytes(kStatusWireSize);
  WireWriter out(bytes.data(), bytes.size());
  out.U16(0, value.ConditionCode);
  out.U16(2, value.Reserved);
  return bytes;
}

bool Decode(const std::uint8_t* bytes, std::size_t size, TW_STATUS& value) {
  if (size < kStatusWireSize) return false;
  WireReader in(bytes, size);
  value = TW_STATUS{in.U16(0), in.U16(2)};
  return true;
}

Bytes Encode(const TW_USERINTERFACE& value) {
  Bytes bytes(kUserInterfaceWireSize);
  WireWriter out(bytes.data(), bytes.size());
  out.U16(0, value.ShowUI);
  out.U16(2, value.ModalUI);
  return bytes;
}

bool Decode(const std::uint8_t* bytes, std::size_t size, TW_USERINTERFACE& value) {
  if (size < kUserInterfaceWireSize) return false;
  WireReader in(bytes, size);
  value = TW_USERINTERFACE{in.U16(0), in.U16(2), nullptr};
  return true;
}

Bytes Encode(const TW_IMAGEINFO& value) {
  Bytes bytes(kImageInfoWireSize);
  WireWriter out(bytes.data(), bytes.size());
  PutFix32(out, 0, value.XResolution);
  PutFix32(out, 4, value.YResolution);
  // Signed fields go through the unsigned type of their width and back: a width of -1 is written
  // as FF FF FF FF and decodes as -1.
  out.U32(8, static_cast<TW_UINT32>(value.ImageWidth));
  out.U32(12, static_cast<TW_UINT32>(value.ImageLength));
  out.U16(16, static_cast<TW_UINT16>(value.SamplesPerPixel));
  // All eight entries travel whatever SamplesPerPixel says. The last lies at 18 + 2 * 7 = 32, so
  // BitsPerPixel follows directly at 34.
  for (std::size_t i = 0; i < 8; ++i)
    out.U16(18 + 2 * i, static_cast<TW_UINT16>(value.BitsPerSample[i]));
  out.U16(34, static_cast<TW_UINT16>(value.BitsPerPixel));
  out.U16(36, value.Planar);
  out.U16(38, static_cast<TW_UINT16>(value.PixelType));
  out.U16(40, value.Compression);
  return bytes;
}

bool Decode(const std::uint8_t* bytes, std::size_t size, TW_IMAGEINFO& value) {
  if (size < kImageInfoWireSize) return false;
  WireReader in(bytes, size);
  value.XResolution = GetFix32(in, 0);
  value.YResolution = GetFix32(in, 4);
  value.ImageWidth = static_cast<TW_INT32>(in.U32(8));
  value.ImageLength = static_cast<TW_INT32>(in.U32(12));
  value.SamplesPerPixel = static_cast<TW_INT16>(in.U16(16));
  for (std::size_t i = 0; i < 8; ++i)
    value.BitsPerSample[i] = static_cast<TW_INT16>(in.U16(18 + 2 * i));
  value.BitsPerPixel = static_cast<TW_INT16>(in.U16(34));
  value.Planar = in.U16(36);
  value.PixelType = static_cast<TW_INT16>(in.U16(38));
  value.Compression = in.U16(40);
  return true;
}

Bytes Encode(const TW_IMAGELAYOUT& value) {
  Bytes bytes(kImageLayoutWireSize);
  WireWriter out(bytes.data(), bytes.size());
  PutFrame(out, 0, value.Frame);
  out.U32(16, value.DocumentNumber);
  out.U32(20, value.PageNumber);
  out.U32(24, value.FrameNumber);
  return bytes;
}

bool Decode(const std::uint8_t* bytes, std::size_t size, TW_IMAGELAYOUT& value) {
  if (size < kImageLayoutWireSize) return false;
  WireReader in(bytes, size);
  value = TW_IMAGELAYOUT{GetFrame(in, 0), in.U32(16), in.U32(20), in.U32(24)};
  return true;
}

Bytes Encode(const TW_IMAGEMEMXFER& value) {
  Bytes bytes(kImageMemXferWireSize);
  WireWriter out(bytes.data(), bytes.size());
  // Compression is a 16-bit field with 2 padding bytes after it. Writing 32 bits sets those to 0,
  // and the decoder reads only the low half.
  out.U32(0, value.Compression);
  out.U32(4, value.BytesPerRow);
  out.U32(8, value.Columns);
  out.U32(12, value.Rows);
  out.U32(16, value.XOffset);
  out.U32(20, value.YOffset);
  out.U32(24, value.BytesWritten);
  out.U32(28, value.Memory.Flags);
  out.U32(32, value.Memory.Length);
  return bytes;
}

bool Decode(const std::uint8_t* bytes, std::size_t size, TW_IMAGEMEMXFER& value) {
  if (size < kImageMemXferWireSize) return false;
  WireReader in(bytes, size);
  // The memory pointer's slot at 36 is not read, so the receiver has to attach a buffer of its own
  // before using Memory.
  value = TW_IMAGEMEMXFER{
      in.U16(0),  in.U32(4),  in.U32(8),  in.U32(12),
      in.U32(16), in.U32(20), in.U32(24), TW_MEMORY{in.U32(28), in.U32(32), nullptr}};
  return true;
}

Bytes Encode(const TW_PALETTE8& value) {
  Bytes bytes(kPalette8WireSize);
  WireWriter out(bytes.data(), bytes.size());
  out.U16(0, value.NumColors);
  out.U16(2, value.PaletteType);
  // A colour is 4 single bytes, so no byte order is involved. The 996 bytes hold 249 of the 256
  // entries; NumColors is sent unchanged.
  out.Raw(4, value.Colors, kPalette8WireSize - 4);
  return bytes;
}

bool Decode(const std::uint8_t* bytes, std::size_t size, TW_PALETTE8& value) {
  if (size < kPalette8WireSize) return false;
  WireReader in(bytes, size);
  // Cleared first, because only entries 0 to 248 are overwritten below and old colours would
  // otherwise remain in 249 to 255.
  value = TW_PALETTE8{};
  value.NumColors = in.U16(0);
  value.PaletteType = in.U16(2);
  in.Raw(4, value.Colors, kPalette8WireSize - 4);
  return true;
}

Bytes EncodeXferGroup(TW_UINT32 group) {
  Bytes bytes(kXferGroupWireSize);
  WireWriter(bytes.data(), bytes.size()).U32(0, group);
  return bytes;
}

bool DecodeXferGroup(const std::uint8_t* bytes, std::size_t size, TW_UINT32& group) {
  if (size < kXferGroupWireSize) return false;
  group = WireReader(bytes, size).U32(0);
  return true;
}

Bytes EncodeNativeHandle() { return Bytes(kNativeHandleWireSize); }

}  // namespace orv::twain
