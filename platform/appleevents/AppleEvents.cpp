/*
 * Builds, reads and sends events held as descriptors that own heap storage, and carries them to
 * other processes over local sockets. A caller makes a target descriptor, creates an event for it,
 * puts in the direct object and sends it; the signature then leads to a socket path, and the
 * exchange writes one frame and, if asked, waits for the reply. Connections that end cleanly go
 * into one table shared by all threads, from which the next request takes them. Descriptors
 * themselves have no lock, and whoever receives one disposes of it.
 */
#include "platform/appleevents/AppleEvents.h"

#include "platform/appleevents/AEInternal.h"
#include "platform/cf/LocalSocket.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace {

using Storage = OpaqueAEDataStorage;

// Callers go straight on to use dataHandle, so the test covers a null handle as well as the type.
bool IsList(const AEDesc* desc) {
  return desc && desc->descriptorType == typeAEList && desc->dataHandle;
}

bool IsEvent(const AEDesc* desc) {
  return desc && desc->descriptorType == typeAppleEvent && desc->dataHandle;
}

// A size of zero or less gives an empty vector, and the pointer is then not read.
std::vector<std::uint8_t> Copy(const void* data, Size size) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  return size > 0 ? std::vector<std::uint8_t>(bytes, bytes + size) : std::vector<std::uint8_t>();
}

// Atomic because several threads may create events at once. The mask keeps the number in 15 bits:
// after 32767 comes 0, then 1 again.
std::uint32_t NextReturnID() {
  static std::atomic<std::uint32_t> next{1};
  return next++ & 0x7fff;
}

}  // namespace

// Whatever `result` held before is overwritten, not freed. A null descriptor gets no storage, even
// when data is given.
OSErr AECreateDesc(DescType type, const void* data, Size size, AEDesc* result) {
  if (!result || size < 0 || (size > 0 && !data)) return paramErr;
  result->descriptorType = type;
  result->dataHandle = nullptr;
  if (type == typeNull) return 0;
  result->dataHandle = new Storage;
  result->dataHandle->bytes = Copy(data, size);
  return 0;
}

OSErr AECreateList(const void* factoringPtr, Size factoredSize, Boolean isRecord,
                   AEDescList* result) {
  if (!result || factoringPtr || factoredSize != 0 || isRecord) return paramErr;
  result->descriptorType = typeAEList;
  result->dataHandle = new Storage;
  return 0;
}

// Resetting the handle makes a second call on the same descriptor harmless, as deleting null does
// nothing.
OSErr AEDisposeDesc(AEDesc* desc) {
  if (!desc) return paramErr;
  delete desc->dataHandle;
  desc->descriptorType = typeNull;
  desc->dataHandle = nullptr;
  return 0;
}

// The copy has storage of its own, so both descriptors must be disposed of.
OSErr AEDuplicateDesc(const AEDesc* desc, AEDesc* result) {
  if (!desc || !result) return paramErr;
  result->descriptorType = desc->descriptorType;
  result->dataHandle = desc->dataHandle ? new Storage(*desc->dataHandle) : nullptr;
  return 0;
}

OSErr AECountItems(const AEDescList* list, long* count) {
  if (!IsList(list) || !count) return errAEWrongDataType;
  *count = static_cast<long>(list->dataHandle->items.size());
  return 0;
}

// Index 0 or one past the end appends, and an index in between replaces. With two items, 0 and 3
// append, 2 replaces the second and 4 is refused.
OSErr AEPutPtr(AEDescList* list, long index, DescType type, const void* data, Size size) {
  if (!IsList(list)) return errAEWrongDataType;
  if (size < 0 || (size > 0 && !data)) return paramErr;
  auto& items = list->dataHandle->items;
  if (index < 0 || index > static_cast<long>(items.size()) + 1) return errAEIllegalIndex;
  Storage::Item item{type, Copy(data, size)};
  if (index == 0 || index == static_cast<long>(items.size()) + 1)
    items.push_back(std::move(item));
  else
    items[static_cast<std::size_t>(index - 1)] = std::move(item);
  return 0;
}

// Each output pointer may be null. The size reported is the item's full size even when less is
// copied: 10 bytes read into a buffer of 4 copy 4 and report 10, so a caller can tell that data
// was cut.
OSErr AEGetNthPtr(const AEDescList* list, long index, DescType desiredType, AEKeyword* keyword,
                  DescType* typeCode, void* data, Size maximumSize, Size* actualSize) {
  if (!IsList(list)) return errAEWrongDataType;
  const auto& items = list->dataHandle->items;
  if (index < 1 || index > static_cast<long>(items.size())) return errAEIllegalIndex;
  const Storage::Item& item = items[static_cast<std::size_t>(index - 1)];
  if (desiredType != typeWildCard && desiredType != item.type) return errAECoercionFail;
  if (keyword) *keyword = 0;
  if (typeCode) *typeCode = item.type;
  if (actualSize) *actualSize = static_cast<Size>(item.data.size());
  if (data && maximumSize > 0 && !item.data.empty())
    std::memcpy(data, item.data.data(),
                std::min(item.data.size(), static_cast<std::size_t>(maximumSize)));
  return 0;
}

// Counts a plain descriptor's bytes only. A list or an event keeps its content elsewhere in the
// storage and gives 0.
Size AEGetDescDataSize(const AEDesc* desc) {
  return desc && desc->dataHandle ? static_cast<Size>(desc->dataHandle->bytes.size()) : 0;
}

// Cuts the data to the buffer without saying so; AEGetDescDataSize tells the size needed. A
// descriptor without storage succeeds and leaves the buffer as it was.
OSErr AEGetDescData(const AEDesc* desc, void* data, Size maximumSize) {
  if (!desc || !data || maximumSize < 0) return paramErr;
  if (!desc->dataHandle) return 0;
  const auto& bytes = desc->dataHandle->bytes;
  if (!bytes.empty())
    std::memcpy(data, bytes.data(), std::min(bytes.size(), static_cast<std::size_t>(maximumSize)));
  return 0;
}

OSErr AECreateAppleEvent(AEEventClass eventClass, AEEventID eventID, const AEAddressDesc* target,
                         AEReturnID returnID, AETransactionID, AppleEvent* result) {
  if (!result || !target || target->descriptorType != typeApplSignature || !target->dataHandle ||
      target->dataHandle->bytes.size() != sizeof(OSType))
    return paramErr;
  auto* storage = new Storage;
  storage->eventClass = eventClass;
  storage->eventID = eventID;
  // The cast keeps the low 16 bits, so that a negative number is not sign-extended over the 32-bit
  // field that goes on the wire.
  storage->returnID =
      returnID == kAutoGenerateReturnID ? NextReturnID() : static_cast<std::uint16_t>(returnID);
  // The address bytes are an OSType in the machine's own order, copied because a byte buffer
  // promises no alignment.
  std::memcpy(&storage->target, target->dataHandle->bytes.data(), sizeof(OSType));
  result->descriptorType = typeAppleEvent;
  result->dataHandle = storage;
  return 0;
}

// The direct object is the only parameter an event holds, and putting it again replaces the
// earlier one. The content is copied, so the caller still owns `desc`.
OSErr AEPutParamDesc(AppleEvent* event, AEKeyword keyword, const AEDesc* desc) {
  if (!IsEvent(event)) return errAENotAEDesc;
  if (keyword != keyDirectObject || !desc || !desc->dataHandle ||
      desc->descriptorType == typeAppleEvent)
    return errAEWrongDataType;
  Storage& storage = *event->dataHandle;
  storage.directIsList = IsList(desc);
  if (storage.directIsList)
    storage.items = desc->dataHandle->items;
  else
    storage.items = {Storage::Item{desc->descriptorType, desc->dataHandle->bytes}};
  storage.hasDirectObject = true;
  return 0;
}

OSErr AEGetParamDesc(const AppleEvent* event, AEKeyword keyword, DescType desiredType,
                     AEDesc* result) {
  if (!IsEvent(event) || !result) return errAENotAEDesc;
  const Storage& storage = *event->dataHandle;
  if (keyword != keyDirectObject || !storage.hasDirectObject) return errAEDescNotFound;
  // A plain object is returned as it is when its own type or the wild card is asked for. Asked for
  // as a list, it passes on to the code below and comes back as a list of one item.
  if (!storage.directIsList && desiredType != typeAEList) {
    // front() relies on a plain object having exactly one item, which AEPutParamDesc and
    // DecodeMessage both see to.
    const Storage::Item& item = storage.items.front();
    if (desiredType != typeWildCard && desiredType != item.type) return errAECoercionFail;
    return AECreateDesc(item.type, item.data.data(), static_cast<Size>(item.data.size()), result);
  }
  if (desiredType != typeWildCard && desiredType != typeAEList) return errAECoercionFail;
  AECreateList(nullptr, 0, false, result);
  result->dataHandle->items = storage.items;
  return 0;
}

OSErr AEGetEventClass(const AppleEvent* event, AEEventClass* eventClass) {
  if (!IsEvent(event) || !eventClass) return errAENotAEDesc;
  *eventClass = event->dataHandle->eventClass;
  return 0;
}

OSErr AEGetEventID(const AppleEvent* event, AEEventID* eventID) {
  if (!IsEvent(event) || !eventID) return errAENotAEDesc;
  *eventID = event->dataHandle->eventID;
  return 0;
}

OSErr AESend(const AppleEvent* event, AppleEvent* reply, AESendMode sendMode, AESendPriority,
             long timeOutInTicks, AEIdleUPP, AEFilterUPP) {
  // Success in this mode means the event was written, not that it was handled. The reply is set to
  // null before anything can fail, so the caller may dispose of it in every case. The time-out is
  // checked although nothing is waited for.
  if (sendMode == kAENoReply) {
    if (reply) *reply = AEDesc{typeNull, nullptr};
    if (!IsEvent(event)) return errAENotAEDesc;
    if (timeOutInTicks <= 0 && timeOutInTicks != kNoTimeOut) return paramErr;
    return orv::ae::SendToSignature(event->dataHandle->target, event, nullptr, kNoTimeOut);
  }
  // In this mode the reply is filled only when a valid answer arrives. A caller that disposes of
  // it after a failure must have set it to null first.
  if (!IsEvent(event) || !reply) return errAENotAEDesc;
  if (sendMode != kAEWaitReply) return paramErr;
  return orv::ae::SendToSignature(event->dataHandle->target, event, reply, timeOutInTicks);
}

namespace orv::ae {

// Four plain characters go into the name as they are. Any other character, such as '/', which
// would split the path, switches the whole name to hex: 'AB/C' becomes ae-41422F43.
std::string SocketPathForSignature(OSType signature) {
  std::string name = "ae-";
  bool plain = true;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const char c = static_cast<char>((signature >> shift) & 0xff);
    // isalnum is undefined for a negative char, hence the cast to unsigned char.
    plain =
        plain && (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-');
    name += c;
  }
  if (!plain) {
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(signature));
    name = std::string("ae-") + hex;
  }
  return orv::cf::PrivateSocketPath(name);
}

namespace {

// Whom a kept connection was made to: a signature's server, in the private
// folder of this $TMPDIR and effective user, whose path was checked when the
// connection was made (a request to a path names none).
struct Peer {
  OSType signature = 0;
  // Keeps a peer made by Of for signature 0 apart from the default one that stands for a bare
  // path.
  bool bySignature = false;
  std::string base;
  uid_t user = 0;

  static Peer Of(OSType signature) {
    const char* base = std::getenv("TMPDIR");
    return Peer{signature, true, base != nullptr ? base : "", ::geteuid()};
  }
  bool operator==(const Peer&) const = default;
};

// One connection kept open per peer: a sender takes it out while its request
// is under way, so two threads never share one, and puts it back once the
// reply arrived whole. Any other ending closes it.
class KeptConnections {
 public:
  // The descriptor now belongs to the caller, who either hands it to Keep or closes it.
  int Take(const std::string& path) {
    std::lock_guard<std::mutex> lock(fMutex);
    const auto kept = fKept.find(path);
    return kept == fKept.end() ? -1 : TakeLocked(kept);
  }
  // The connection kept to `peer`, and its path; -1 when none is.
  int Take(const Peer& peer, std::string& path) {
    std::lock_guard<std::mutex> lock(fMutex);
    const auto kept = Find(peer);
    if (kept == fKept.end()) return -1;
    // The stored path is returned with the connection so that the caller can keep it under the
    // same key again. It is set even if TakeLocked then gives -1, so the result decides, not the
    // path.
    path = kept->first;
    return TakeLocked(kept);
  }
  void Keep(const std::string& path, int fd, const Peer& peer) {
    std::lock_guard<std::mutex> lock(fMutex);
    // Two threads sending to one path at once each have a connection. The first to finish is kept,
    // and the second finds the place taken and closes its own.
    const auto [kept, added] = fKept.try_emplace(path, Kept{fd, ::getpid(), peer});
    if (!added) ::close(fd);
  }
  // Whether a connection to `peer` is kept that its server has not closed;
  // one it closed is closed here too.
  bool Open(const Peer& peer) {
    std::lock_guard<std::mutex> lock(fMutex);
    const auto kept = Find(peer);
    if (kept == fKept.end()) return false;
    // Nothing is unasked on a kept connection: anything to read is its end.
    pollfd watch{kept->second.fd, POLLIN, 0};
    // With a time-out of 0, poll returns at once, and 0 means neither data nor a hang-up. The
    // owner is tested first, so a forked child does not count its parent's connection as open.
    if (kept->second.owner == ::getpid() && ::poll(&watch, 1, 0) == 0) return true;
    const int fd = TakeLocked(kept);
    if (fd >= 0) ::close(fd);
    return false;
  }

 private:
  struct Kept {
    int fd;
    pid_t owner;
    Peer peer;
  };
  using Table = std::map<std::string, Kept>;

  // The table is keyed by path, so a peer is looked for entry by entry. The caller holds fMutex,
  // as for TakeLocked.
  Table::iterator Find(const Peer& peer) {
    return std::find_if(fKept.begin(), fKept.end(),
                        [&](const auto& kept) { return kept.second.peer == peer; });
  }
  int TakeLocked(Table::iterator kept) {
    // Copied first, because erase makes the iterator invalid.
    const Kept taken = kept->second;
    fKept.erase(kept);
    // A child of fork shares its parent's socket: it starts its own.
    if (taken.owner != ::getpid()) {
      ::close(taken.fd);
      return -1;
    }
    return taken.fd;
  }

  // Guards the table only. A connection is taken out before it is read or written, so a slow
  // server does not hold up other senders.
  std::mutex fMutex;
  Table fKept;
};

KeptConnections& Kept() {
  static auto* connections = new KeptConnections;  // outlives every sender
  return *connections;
}

// The request on `fd` (a kept connection, or -1: a new one to `path`) and
// its reply; a connection that ends cleanly is kept for `peer`.
OSErr Exchange(const std::string& path, int fd, const Peer& peer, const AppleEvent* event,
               AppleEvent* reply, long timeOutInTicks);

}  // namespace

std::string CheckedPrivateFolder() {
  static std::mutex mutex;
  static Peer checked;  // its $TMPDIR and user; no signature
  static std::string folder;
  // Made with the same signature each time, so the comparison comes down to $TMPDIR and the user.
  const Peer now = Peer::Of(0);
  std::lock_guard<std::mutex> lock(mutex);
  // An empty folder is not taken as an answer: after a failure the next call tries again.
  if (folder.empty() || !(checked == now)) {
    folder = orv::cf::PrivateFolderPath();
    checked = now;
  }
  return folder;
}

bool KeepsConnectionTo(OSType signature) { return Kept().Open(Peer::Of(signature)); }

OSErr SendToSocket(const std::string& path, const AppleEvent* event, AppleEvent* reply,
                   long timeOutInTicks) {
  // The default peer names no signature, so this connection can be found again only by its path.
  return Exchange(path, Kept().Take(path), Peer{}, event, reply, timeOutInTicks);
}

OSErr SendToSignature(OSType signature, const AppleEvent* event, AppleEvent* reply,
                      long timeOutInTicks) {
  // A kept connection's path was checked when it was made.
  const Peer peer = Peer::Of(signature);
  std::string path;
  const int fd = Kept().Take(peer, path);
  // Only a new connection needs its path worked out. This also replaces a path left by a Take that
  // ended in -1.
  if (fd < 0) path = SocketPathForSignature(signature);
  if (path.empty()) return procNotFound;
  return Exchange(path, fd, peer, event, reply, timeOutInTicks);
}

namespace {

OSErr Exchange(const std::string& path, int fd, const Peer& peer, const AppleEvent* event,
               AppleEvent* reply, long timeOutInTicks) {
  // Without a reply to wait for, the event is sent as soon as it is written.
  const bool waits = reply != nullptr;
  // From here on `fd` belongs to this function: each way out either keeps it or closes it.
  if (!IsEvent(event) || (waits && timeOutInTicks <= 0)) {
    if (fd >= 0) Kept().Keep(path, fd, peer);  // nothing was sent on it
    if (!IsEvent(event)) return errAENotAEDesc;
    return paramErr;
  }
  const WireMessage request = MessageFromEvent(*event, waits ? kRequestKind : kNoReplyKind);
  std::vector<std::uint8_t> frame;
  if (!EncodeMessage(request, frame)) {
    if (fd >= 0) Kept().Keep(path, fd, peer);
    return paramErr;
  }
  // A tick is a sixtieth of a second, and the extra millisecond makes up for the division rounding
  // down: 60 ticks give 1001 ms, 1 tick gives 17.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeOutInTicks * 1000 / 60 + 1);
  if (fd >= 0 && !orv::cf::WriteAll(fd, frame)) {
    // Closed by the peer while kept (EPIPE): nothing of this request reached
    // it, so the request goes on a new connection.
    ::close(fd);
    fd = -1;
  }
  if (fd < 0) {
    fd = orv::cf::ConnectLocal(path);
    if (fd < 0) return procNotFound;
    // A failure on a new connection is final; only a kept one is replaced and tried again.
    if (!orv::cf::WriteAll(fd, frame)) {
      ::close(fd);
      return connectionInvalid;
    }
  }
  if (!waits) {
    // Nothing comes back on it: the connection stays clean for the next.
    Kept().Keep(path, fd, peer);
    return 0;
  }
  // Stands for every ending without a usable answer: the peer closing, a read error, or a frame
  // that is broken or answers something else.
  OSErr result = connectionInvalid;
  bool answered = false;
  std::vector<std::uint8_t> buffer, body;
  for (;;) {
    // Worked out anew on each turn from the fixed deadline, so signals and replies that come in
    // pieces do not lengthen the wait. Less than a millisecond left rounds to 0 and counts as a
    // time-out.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result = errAETimeout;
      break;
    }
    pollfd watch{fd, POLLIN, 0};
    const int ready = ::poll(&watch, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) {
      result = errAETimeout;
      break;
    }
    std::uint8_t chunk[4096];
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    buffer.insert(buffer.end(), chunk, chunk + n);
    // A reply may take several reads, so the bytes gather in `buffer` until a whole frame is
    // there.
    const orv::cf::FrameResult taken = orv::cf::TakeFrame(buffer, kMaxMessageSize, body);
    if (taken == orv::cf::FrameResult::kNeedMore) continue;
    WireMessage answer;
    // The return ID ties the answer to this request; a well-formed reply with another number is
    // refused.
    if (taken == orv::cf::FrameResult::kFrame && DecodeMessage(body, answer) &&
        answer.kind == kReplyKind && answer.returnID == request.returnID) {
      EventFromMessage(answer, reply);
      // The server's own error becomes the result although the reply is filled in and the
      // connection may be kept: the exchange worked, the handling did not.
      result = static_cast<OSErr>(answer.error);
      answered = buffer.empty();  // nothing unasked behind the reply
    }
    break;
  }
  // A connection left with a request under way (time-out) or a broken reply
  // would hand its late bytes to the next request: only a clean one is kept.
  if (answered)
    Kept().Keep(path, fd, peer);
  else
    ::close(fd);
  return result;
}

}  // namespace

namespace {

// What a file reference may hold: an absolute path without a 0 byte.
bool IsReferencePath(const std::string& path) {
  return !path.empty() && path.front() == '/' && path.find('\0') == std::string::npos;
}

}  // namespace

OSErr CreateFSRefDesc(const FSRef& ref, AEDesc* result) {
  if (!result || !IsReferencePath(ref.path)) return paramErr;
  // The path is stored without a closing 0 byte; its length is the descriptor's size.
  return AECreateDesc(typeFSRef, ref.path.data(), static_cast<Size>(ref.path.size()), result);
}

OSErr PutFSRef(AEDescList* list, long index, const FSRef& ref) {
  AEDesc desc{typeNull, nullptr};
  const OSErr made = CreateFSRefDesc(ref, &desc);
  if (made != 0) return made;
  const auto& bytes = desc.dataHandle->bytes;
  const OSErr put = AEPutPtr(list, index, typeFSRef, bytes.data(), static_cast<Size>(bytes.size()));
  // AEPutPtr copied the bytes, so the temporary descriptor is freed whether or not the put
  // succeeded.
  AEDisposeDesc(&desc);
  return put;
}

namespace {

OSErr PathToFSRef(const std::vector<std::uint8_t>& bytes, FSRef* ref) {
  const std::string path(bytes.begin(), bytes.end());
  // Checked again on reading, since a descriptor of this type can also be made from any bytes with
  // AECreateDesc or arrive in a message. `ref` changes only on success.
  if (!IsReferencePath(path)) return errAECoercionFail;
  ref->path = path;
  return 0;
}

}  // namespace

OSErr GetFSRef(const AEDesc* desc, FSRef* ref) {
  if (!desc || !ref) return paramErr;
  if (desc->descriptorType != typeFSRef || !desc->dataHandle) return errAECoercionFail;
  return PathToFSRef(desc->dataHandle->bytes, ref);
}

OSErr GetNthFSRef(const AEDescList* list, long index, FSRef* ref) {
  if (!ref) return paramErr;
  if (!IsList(list)) return errAEWrongDataType;
  const auto& items = list->dataHandle->items;
  // Indexes start at 1, as in AEGetNthPtr, so 0 is refused here although AEPutPtr takes it to
  // append.
  if (index < 1 || index > static_cast<long>(items.size())) return errAEIllegalIndex;
  const Storage::Item& item = items[static_cast<std::size_t>(index - 1)];
  if (item.type != typeFSRef) return errAECoercionFail;
  return PathToFSRef(item.data, ref);
}

}  // namespace orv::ae
