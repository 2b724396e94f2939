/*
 * Turns the application's TWAIN structures into bytes for the bridge and puts the answers back.
 * EncodeTripletData makes the outgoing bytes, ReadReply checks the returned items, and CopyAnswer
 * stores the result in the caller's structure. Pixels do not travel in the reply: it only counts
 * them, and they are read from a file in the private folder. Pointers and handles mean nothing in
 * another process, so the caller's own are kept or a new host handle is made. `nameRoom` links the
 * two directions and has to be carried from encoding to CopyAnswer.
 */
#include "twain/TripletData.h"

#include "platform/appleevents/AppleEvents.h"
#include "platform/twain/TwainCapability.h"
#include "twain/HostHandle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace orv::twainsource {

using twain::kMaxPayload;

namespace {

// Encodes the structure at pData as its wire form.
template <typename T>
Bytes EncodeAt(const void* pData) {
  return twain::Encode(*static_cast<const T*>(pData));
}

// Decodes `bytes` into a copy of the structure at pData (so that what the
// wire does not carry stays the application's) and stores it when the
// bytes hold the whole structure.
template <typename T, typename Keep>
bool DecodeInto(const Bytes& bytes, std::size_t size, void* pData, Keep keep) {
  T value = *static_cast<T*>(pData);
  if (!twain::Decode(bytes.data(), size, value)) return false;
  // `keep` runs before the copy is stored, while the old structure is still whole, and puts back
  // fields such as pointers that the decoded bytes may have overwritten.
  keep(*static_cast<T*>(pData), value);
  *static_cast<T*>(pData) = value;
  return true;
}

template <typename T>
bool DecodeInto(const Bytes& bytes, std::size_t size, void* pData) {
  return DecodeInto<T>(bytes, size, pData, [](const T&, T&) {});
}

// The private folder's ".TwainImage", open for reading, or -1.
int OpenTwainImage() {
  std::string path = ae::CheckedPrivateFolder();
  if (path.empty()) return -1;
  path += '/';
  path += twain::kImageFileName;
  // O_NOFOLLOW refuses a symbolic link in the file's place, and O_NONBLOCK keeps the open from
  // hanging on a named pipe.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat info {};
  // Checked on the open descriptor, not the path, so the answer is about the very file that is
  // read: a regular file owned by the effective user.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Reads up to `most` bytes from the start of `fd` into `into`; the count.
std::size_t ReadFromStart(int fd, std::uint8_t* into, std::size_t most) {
  std::size_t done = 0;
  while (done < most) {
    // Gives its own offset, so the descriptor's position neither matters nor moves. One read may
    // return less than asked, hence the loop.
    const ssize_t n = ::pread(fd, into + done, most - done, off_t(done));
    if (n < 0 && errno == EINTR) continue;
    // The end of the file and an error both stop here; the caller notices either by a count below
    // `most`.
    if (n <= 0) break;
    done += std::size_t(n);
  }
  return done;
}

TW_UINT16 Fail(TW_UINT16* conditionCode, TW_UINT16 code) {
  if (conditionCode != nullptr) *conditionCode = code;
  return TWRC_FAILURE;
}

// Fills the application's own buffer with one strip. Its structure is written only at the end, so
// a failure leaves the structure unchanged.
TW_UINT16 CopyMemoryStrip(void* pData, const TripletReply& reply, TW_UINT16* conditionCode) {
  auto* caller = static_cast<TW_IMAGEMEMXFER*>(pData);
  TW_IMAGEMEMXFER answer{};
  if (!twain::Decode(reply.data.data(), reply.data.size(), answer))
    return Fail(conditionCode, TWCC_OPERATIONERROR);
  if (caller->Memory.TheMem == nullptr) return Fail(conditionCode, TWCC_OPERATIONERROR);
  // The least of what the answer describes, what the buffer holds and what the reply announces:
  // 65536, 32768 and 40000 give 32768, so the buffer is never overrun.
  const std::size_t most =
      std::min<std::size_t>({answer.Memory.Length, caller->Memory.Length, reply.imageCount});
  const int fd = OpenTwainImage();
  if (fd < 0) return Fail(conditionCode, TWCC_OPERATIONERROR);
  const std::size_t got =
      ReadFromStart(fd, static_cast<std::uint8_t*>(caller->Memory.TheMem), most);
  ::close(fd);
  // The decoded pointer and length describe the other process's memory; the application must find
  // its own in place.
  answer.Memory.TheMem = caller->Memory.TheMem;
  answer.Memory.Length = caller->Memory.Length;
  // Lowered to the bytes really read, so a short file is not reported as a full strip.
  answer.BytesWritten = std::min<TW_UINT32>(answer.BytesWritten, TW_UINT32(got));
  *caller = answer;
  return reply.record.Result;
}

// Puts the whole image into a new host handle, which then belongs to the application. `pData` is
// the place for the handle, not for pixels.
TW_UINT16 CopyNative(void* pData, const TripletReply& reply, TW_UINT16* conditionCode) {
  const std::size_t most = std::min<std::size_t>(reply.record.sizeofpData, reply.imageCount);
  const int fd = OpenTwainImage();
  if (fd < 0) return Fail(conditionCode, TWCC_OPERATIONERROR);
  struct stat info {};
  // Bounding by the file's real length keeps a large announced count from reserving memory that
  // the file could not fill.
  const std::size_t size =
      ::fstat(fd, &info) == 0 ? std::min<std::size_t>(most, std::size_t(info.st_size)) : 0;
  Handle handle = NewHostHandle(size);
  if (handle == nullptr) {
    ::close(fd);
    return Fail(conditionCode, TWCC_LOWMEMORY);
  }
  const std::size_t got = ReadFromStart(fd, reinterpret_cast<std::uint8_t*>(*handle), size);
  ::close(fd);
  // The file may become shorter between the size check and the reading; a partly filled image is
  // not handed out.
  if (got != size) {
    // The handle is one malloc'd block, so free() is the right release and DisposeHandle is not.
    std::free(handle);
    return Fail(conditionCode, TWCC_OPERATIONERROR);
  }
  *static_cast<TW_HANDLE*>(pData) = handle;
  return reply.record.Result;
}

TW_UINT16 CopyCapability(TW_UINT16 msg, void* pData, const TripletReply& reply,
                         TW_UINT16* conditionCode) {
  // A MSG_SET's container is the application's and stays in its capability.
  if (msg == MSG_SET) return TWRC_SUCCESS;
  auto* caller = static_cast<TW_CAPABILITY*>(pData);
  // Work goes on in a copy, so each failure below leaves the application's capability as it was.
  TW_CAPABILITY rebuilt = *caller;
  const std::size_t size = twain::PayloadLength(reply.data.size(), reply.record.sizeofpData);
  switch (twain::UnflattenCapabilities(&rebuilt, reply.data.data(), size)) {
    case twain::UnflattenResult::kContainer:
      // The rebuilt container is an ordinary handle, which the host could not free() itself. The
      // call disposes of it even when it returns null, so nothing is left to release on the
      // failure path.
      rebuilt.hContainer = HostHandleFrom(rebuilt.hContainer);
      if (rebuilt.hContainer == nullptr) return Fail(conditionCode, TWCC_LOWMEMORY);
      break;
    case twain::UnflattenResult::kNoContainer:
      break;
    case twain::UnflattenResult::kBadValue:
      return Fail(conditionCode, TWCC_OPERATIONERROR);
    case twain::UnflattenResult::kNoMemory:
      return Fail(conditionCode, TWCC_LOWMEMORY);
  }
  *caller = rebuilt;
  return TWRC_SUCCESS;
}

// DAT_SETUPFILEXFER2: the fixed part, and the name into the application's
// buffer when it fits the room the sent name had.
bool DecodeSetupFileXfer2(const Bytes& bytes, std::size_t size, void* pData, std::size_t nameRoom) {
  auto* caller = static_cast<TW_SETUPFILEXFER2*>(pData);
  TW_SETUPFILEXFER2 value = *caller;
  std::string name;
  if (!twain::Decode(bytes.data(), size, value, name)) return false;
  // The pointer stays the application's; only the characters behind it may change.
  value.FileName = caller->FileName;
  if (caller->FileName != nullptr) {
    // A sent name of 8 characters had room for 9 bytes, so an answer of 8 still fits and one of 9,
    // needing 10, is refused. This comes before any write, so buffer and structure stay untouched.
    if (name.size() + 1 > nameRoom) return false;
    std::memcpy(caller->FileName, name.c_str(), name.size() + 1);
  }
  *caller = value;
  return true;
}

// Decodes a generic answer of `size` bytes; false when it does not hold
// the structure.
bool DecodeGeneric(TW_UINT32 dg, TW_UINT16 dat, const Bytes& bytes, std::size_t size, void* pData,
                   std::size_t nameRoom) {
  if (dg == DG_CONTROL) {
    switch (dat) {
      case DAT_EVENT:
        // The event record lies in the application's memory, so its pointer is put back over
        // whatever was decoded.
        return DecodeInto<TW_EVENT>(
            bytes, size, pData, [](const TW_EVENT& old, TW_EVENT& v) { v.pEvent = old.pEvent; });
      case DAT_IDENTITY:
        return DecodeInto<TW_IDENTITY>(bytes, size, pData);
      case DAT_PENDINGXFERS:
        return DecodeInto<TW_PENDINGXFERS>(bytes, size, pData);
      case DAT_SETUPMEMXFER:
        return DecodeInto<TW_SETUPMEMXFER>(bytes, size, pData);
      case DAT_SETUPFILEXFER:
        return DecodeInto<TW_SETUPFILEXFER>(bytes, size, pData);
      case DAT_SETUPFILEXFER2:
        return DecodeSetupFileXfer2(bytes, size, pData, nameRoom);
      case DAT_STATUS:
        return DecodeInto<TW_STATUS>(bytes, size, pData);
      case DAT_USERINTERFACE:
        return DecodeInto<TW_USERINTERFACE>(
            bytes, size, pData,
            [](const TW_USERINTERFACE& old, TW_USERINTERFACE& v) { v.hParent = old.hParent; });
      case DAT_XFERGROUP:
        return twain::DecodeXferGroup(bytes.data(), size, *static_cast<TW_UINT32*>(pData));
      default:
        // A type without a case here has nothing to decode, which is no failure; pData stays as it
        // is.
        return true;
    }
  }
  if (dg == DG_IMAGE) {
    switch (dat) {
      case DAT_IMAGEINFO:
        return DecodeInto<TW_IMAGEINFO>(bytes, size, pData);
      case DAT_IMAGELAYOUT:
        return DecodeInto<TW_IMAGELAYOUT>(bytes, size, pData);
      case DAT_IMAGEMEMXFER:
        // Reached for strips when the reply counts no image bytes or the message is not MSG_GET.
        // The buffer's address and length are again the application's.
        return DecodeInto<TW_IMAGEMEMXFER>(bytes, size, pData,
                                           [](const TW_IMAGEMEMXFER& old, TW_IMAGEMEMXFER& v) {
                                             v.Memory.TheMem = old.Memory.TheMem;
                                             v.Memory.Length = old.Memory.Length;
                                           });
      case DAT_PALETTE8:
        return DecodeInto<TW_PALETTE8>(bytes, size, pData);
      default:
        // DAT_IMAGENATIVEXFER's slot: the other process's handle never
        // travels.
        return true;
    }
  }
  return true;
}

}  // namespace

TW_UINT16 EncodeTripletData(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, const void* pData,
                            OutgoingData& out) {
  // Cleared first, so nothing of an earlier triplet remains when there is nothing to encode or the
  // value is refused.
  out = OutgoingData();
  if (pData == nullptr || twain::TripletDataSize(dg, dat) == 0) return TWCC_SUCCESS;
  switch (dat) {
    case DAT_CAPABILITY: {
      const auto& cap = *static_cast<const TW_CAPABILITY*>(pData);
      // Setting one of these capabilities sends the container's contents along, since its handle
      // could not be followed from the other process. All other cases send just the fixed
      // structure.
      if (msg == MSG_SET && twain::TravelsFlattened(cap.Cap)) {
        std::array<std::uint8_t, twain::kMaxFlattenedCapability> flat{};
        const std::size_t size = twain::FlattenCapabilities(cap, flat.data());
        // Zero bytes means that the container could not be flattened, and the application gets
        // this as a bad value before anything is sent.
        if (size == 0) return TWCC_BADVALUE;
        out.bytes.assign(flat.begin(), flat.begin() + std::ptrdiff_t(size));
        // Only the flattened form sets dataSize, because its length varies with the contents.
        out.dataSize = TW_UINT32(size);
      } else {
        out.bytes = twain::Encode(cap);
      }
      return TWCC_SUCCESS;
    }
    case DAT_EVENT:
      out.bytes = EncodeAt<TW_EVENT>(pData);
      break;
    case DAT_IDENTITY:
      out.bytes = EncodeAt<TW_IDENTITY>(pData);
      break;
    case DAT_PENDINGXFERS:
      out.bytes = EncodeAt<TW_PENDINGXFERS>(pData);
      break;
    case DAT_SETUPMEMXFER:
      out.bytes = EncodeAt<TW_SETUPMEMXFER>(pData);
      break;
    case DAT_SETUPFILEXFER:
      out.bytes = EncodeAt<TW_SETUPFILEXFER>(pData);
      break;
    case DAT_SETUPFILEXFER2: {
      const auto& setup = *static_cast<const TW_SETUPFILEXFER2*>(pData);
      std::size_t length = 0;
      if (setup.FileName != nullptr) {
        const char* name = static_cast<const char*>(setup.FileName);
        // Looks one character past the limit, so a name of exactly the greatest length is told
        // from a longer one without reading further.
        length = ::strnlen(name, twain::kMaxSetupFileXfer2Name + 1);
        if (length > twain::kMaxSetupFileXfer2Name) return TWCC_BADVALUE;
        out.bytes = twain::Encode(setup, std::string_view(name, length));
        // The name and its closing zero are all that is known of the buffer's size, so this limits
        // the name written back by DecodeSetupFileXfer2.
        out.nameRoom = length + 1;
      } else {
        out.bytes = twain::Encode(setup, std::string_view());
      }
      break;
    }
    case DAT_STATUS:
      out.bytes = EncodeAt<TW_STATUS>(pData);
      break;
    case DAT_USERINTERFACE:
      out.bytes = EncodeAt<TW_USERINTERFACE>(pData);
      break;
    case DAT_XFERGROUP:
      out.bytes = twain::EncodeXferGroup(*static_cast<const TW_UINT32*>(pData));
      break;
    case DAT_IMAGEINFO:
      out.bytes = EncodeAt<TW_IMAGEINFO>(pData);
      break;
    case DAT_IMAGELAYOUT:
      out.bytes = EncodeAt<TW_IMAGELAYOUT>(pData);
      break;
    case DAT_IMAGEMEMXFER:
      out.bytes = EncodeAt<TW_IMAGEMEMXFER>(pData);
      break;
    case DAT_IMAGENATIVEXFER:
      // Takes nothing from pData: the application's handle slot is only filled when the answer
      // comes back.
      out.bytes = twain::EncodeNativeHandle();
      break;
    case DAT_PALETTE8:
      out.bytes = EncodeAt<TW_PALETTE8>(pData);
      break;
    default:
      break;
  }
  return TWCC_SUCCESS;
}

bool ReadReply(const std::vector<ReplyItem>& items, TripletReply& reply) {
  // One to three items in a fixed order: the record, then the data, then the image count. A count
  // can therefore only follow a data item.
  if (items.empty() || items.size() > 3) return false;
  // Collected apart and moved at the end, so a malformed reply leaves the caller's `reply`
  // untouched.
  TripletReply read;
  if (items[0].type != twain::kRecordItemType ||
      !twain::DecodeRecord(items[0].bytes.data(), items[0].bytes.size(), read.record))
    return false;
  if (items.size() > 1) {
    if (items[1].type != twain::kDataItemType || items[1].bytes.size() > kMaxPayload) return false;
    read.data = items[1].bytes;
  }
  if (items.size() > 2) {
    if (items[2].type != twain::kImageCountItemType || items[2].bytes.size() != 4) return false;
    const Bytes& c = items[2].bytes;
    // Least significant byte first: 00 01 00 00 is 256.
    read.imageCount = std::uint32_t(c[0]) | std::uint32_t(c[1]) << 8 | std::uint32_t(c[2]) << 16 |
                      std::uint32_t(c[3]) << 24;
  }
  reply = std::move(read);
  return true;
}

bool ReadTwainImage(std::size_t most, Bytes& out) {
  const int fd = OpenTwainImage();
  if (fd < 0) return false;
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    ::close(fd);
    return false;
  }
  // Sized to the lesser of `most` and the file's length, then cut to the bytes actually read, so a
  // file that became shorter leaves no zero tail.
  out.assign(std::min<std::size_t>(most, std::size_t(info.st_size)), 0);
  out.resize(ReadFromStart(fd, out.data(), out.size()));
  ::close(fd);
  return true;
}

TW_UINT16 CopyAnswer(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* pData,
                     const TripletReply& reply, std::size_t nameRoom, TW_UINT16* conditionCode) {
  const TW_UINT16 result = reply.record.Result;
  // A failure, or a triplet without a structure, passes its result on and writes nothing.
  if (result == TWRC_FAILURE || pData == nullptr) return result;
  // A positive count is the sign that pixels wait in the file. Without it these two types go the
  // generic way below.
  if (dg == DG_IMAGE && msg == MSG_GET && reply.imageCount > 0) {
    if (dat == DAT_IMAGENATIVEXFER) return CopyNative(pData, reply, conditionCode);
    if (dat == DAT_IMAGEMEMXFER) return CopyMemoryStrip(pData, reply, conditionCode);
  }
  if (dg == DG_CONTROL && dat == DAT_CAPABILITY) {
    // Only a full success carries a container to rebuild; any other result is passed on with the
    // capability unchanged.
    if (result != TWRC_SUCCESS) return result;
    return CopyCapability(msg, pData, reply, conditionCode);
  }
  const std::size_t wire = twain::TripletDataSize(dg, dat);
  const std::size_t answered = std::min<std::size_t>(reply.record.sizeofpData, kMaxPayload);
  if (wire == 0 || answered == 0) return result;
  // The fixed size, or for the variable DAT_SETUPFILEXFER2 all it holds.
  const std::size_t most = dat == DAT_SETUPFILEXFER2 && dg == DG_CONTROL ? kMaxPayload : wire;
  // Never more than the record states, the bytes that came, or the type's limit. If a structure
  // needs 4 bytes and the record says 4 but only 3 arrived, size is 3 and the triplet fails
  // instead of being filled in part.
  const std::size_t size = std::min({answered, reply.data.size(), most});
  if (size < wire || !DecodeGeneric(dg, dat, reply.data, size, pData, nameRoom))
    return Fail(conditionCode, TWCC_OPERATIONERROR);
  return result;
}

}  // namespace orv::twainsource
