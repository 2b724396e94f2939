// The fake scanning application of the data source's tests (README.md):
// the event server of 'ovSc' answering each triplet from a script.
//
//   orv-twain-fake-peer SCRIPT LOG
//
// SCRIPT is a property list, an array with one dictionary per triplet, in
// order: "Result" and "DataSize" (integers) of the answered record, "Data"
// (data) the answer item, "Image" (data) written to ".TwainImage" from
// offset 0, "ImageCount" (integer; default the image's length), "Port"
// (integer) a message id sent to the port "orvswds" after the reply, "Die"
// (boolean) end without a reply. LOG gets one line per triplet received:
// "DG DAT MSG data-size item-length". Serves until the script is done and
// its peer closes, or it dies.
#include "platform/appleevents/EventServer.h"
#include "platform/cf/CFHolder.h"
#include "platform/cf/CFMessagePort.h"
#include "platform/cf/CoreFoundation.h"
#include "platform/orvutils/FilePathUtil.h"
#include "platform/twain/TwainWire.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using orv::twain::Bytes;

// The value is borrowed from `step`, so callers do not release it; null when the key is absent.
CFTypeRef Value(CFDictionaryRef step, const char* key) {
  orv::cf::CFHolder<CFStringRef> name(
      CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8));
  CFTypeRef value = CFDictionaryGetValue(step, name.get());
  return value;
}

// A missing key and a value of another type both give `otherwise`, so a mistyped script entry goes
// unreported.
long Integer(CFDictionaryRef step, const char* key, long otherwise) {
  CFTypeRef value = Value(step, key);
  long number = otherwise;
  if (value != nullptr && CFGetTypeID(value) == CFNumberGetTypeID())
    CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberLongType, &number);
  return number;
}

// `present` tells an empty data value from none: both return no bytes, but only the first sets it
// to true.
Bytes Data(CFDictionaryRef step, const char* key, bool* present = nullptr) {
  CFTypeRef value = Value(step, key);
  const bool is = value != nullptr && CFGetTypeID(value) == CFDataGetTypeID();
  if (present != nullptr) *present = is;
  if (!is) return Bytes();
  auto data = static_cast<CFDataRef>(value);
  return Bytes(CFDataGetBytePtr(data), CFDataGetBytePtr(data) + CFDataGetLength(data));
}

// Trailing slashes are cut ("/tmp/x//" becomes "/tmp/x", while "/" stays), as WriteImage adds its
// own; empty when no folder is found.
std::string PrivateFolder() {
  namespace F = com_orv_cups_tessel1_util_1_0::FilePathUtil;
  orv::cf::CFHolder<CFURLRef> url(
      F::SearchURLInDomainForType(F::kUserFolderDomain, F::kTemporaryItemsFolderType, true));
  if (!url) return std::string();
  std::string path = F::GetUTF8FileSystemPathForURL(url.get());
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

void WriteImage(const Bytes& image) {
  const std::string path = PrivateFolder() + "/" + orv::twain::kImageFileName;
  // There is no O_TRUNC: 40 bytes written over an earlier 100 leave the old bytes 40 to 99 in
  // place, so the reply's image count, not the file's length, says what belongs to this image. An
  // empty image still creates the file.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;
  if (!image.empty() && ::pwrite(fd, image.data(), image.size(), 0) != ssize_t(image.size()))
    std::exit(3);
  ::close(fd);
}

// Does not wait: both timeouts are 0 and no reply is asked for. When no remote port can be made,
// the message is dropped without an error.
void SendToPort(SInt32 id) {
  orv::cf::CFHolder<CFStringRef> name(
      CFStringCreateWithCString(nullptr, orv::twain::kPortName, kCFStringEncodingUTF8));
  orv::cf::CFHolder<CFMessagePortRef> remote(CFMessagePortCreateRemote(nullptr, name.get()));
  if (!remote) return;
  CFMessagePortSendRequest(remote.get(), id, nullptr, 0, 0, nullptr, nullptr);
}

}  // namespace

// Ends with 0 when the script is done or a step says Die, 1 when the socket cannot be opened, 2
// for bad arguments, script or log, and 3 from WriteImage on a short write.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: orv-twain-fake-peer SCRIPT LOG\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  orv::cf::CFHolder<CFDataRef> bytes(
      CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(text.data()), CFIndex(text.size())));
  CFPropertyListRef script =
      CFPropertyListCreateWithData(nullptr, bytes.get(), 0, nullptr, nullptr);
  if (script == nullptr || CFGetTypeID(script) != CFArrayGetTypeID()) {
    std::fprintf(stderr, "orv-twain-fake-peer: %s is no array\n", argv[1]);
    return 2;
  }
  auto steps = static_cast<CFArrayRef>(script);
  // Appending keeps the lines of an earlier run, so a peer started twice on one LOG leaves one
  // continuous record.
  FILE* log = std::fopen(argv[2], "a");
  if (log == nullptr) return 2;

  CFIndex next = 0;
  int pendingPort = -1;
  orv::ae::EventServer server;
  server.InstallHandler(
      orv::twain::kTripletEventClass, orv::twain::kTripletEventID,
      [&](const AppleEvent& event, AppleEvent& reply) -> OSErr {
        AEDescList items{typeNull, nullptr};
        if (AEGetParamDesc(&event, keyDirectObject, typeAEList, &items) != noErr) return paramErr;
        Size recordSize = 0, dataSize = 0;
        orv::twain::RecordBytes record{};
        AEGetNthPtr(&items, 1, typeWildCard, nullptr, nullptr, record.data(), Size(record.size()),
                    &recordSize);
        AEGetNthPtr(&items, 2, typeWildCard, nullptr, nullptr, nullptr, 0, &dataSize);
        AEDisposeDesc(&items);
        orv::twain::TwainEventRec rec{};
        orv::twain::DecodeRecord(record.data(), std::size_t(recordSize), rec);
        std::fprintf(log, "%u %u %u %u %ld\n", unsigned(rec.DG), unsigned(rec.Dat),
                     unsigned(rec.Msg), unsigned(rec.sizeofpData), long(dataSize));
        // Flushed at once, as the _Exit of a Die step would lose buffered lines.
        std::fflush(log);
        // A triplet past the end of the script is logged but answered with an error.
        if (next >= CFArrayGetCount(steps)) return paramErr;
        auto step = static_cast<CFDictionaryRef>(CFArrayGetValueAtIndex(steps, next++));
        CFTypeRef die = Value(step, "Die");
        if (die != nullptr && CFBooleanGetValue(static_cast<CFBooleanRef>(die))) std::_Exit(0);
        bool hasImage = false;
        const Bytes image = Data(step, "Image", &hasImage);
        if (hasImage) WriteImage(image);
        // The received record goes back with only these two fields changed, so the sender finds
        // its own DG, DAT and MSG in the answer.
        rec.Result = TW_UINT16(Integer(step, "Result", TWRC_SUCCESS));
        rec.sizeofpData = TW_UINT32(Integer(step, "DataSize", 1000));
        const orv::twain::RecordBytes answered = orv::twain::EncodeRecord(rec);
        const Bytes data = Data(step, "Data");
        // ImageCount may differ from the bytes really written, which lets a script announce more
        // or less than the file holds.
        const std::uint32_t count = std::uint32_t(Integer(step, "ImageCount", long(image.size())));
        // Lowest byte first, whatever the host's order: a count of 300 is sent as 2c 01 00 00.
        const std::uint8_t countBytes[4] = {std::uint8_t(count), std::uint8_t(count >> 8),
                                            std::uint8_t(count >> 16), std::uint8_t(count >> 24)};
        AEDescList list{typeNull, nullptr};
        AECreateList(nullptr, 0, false, &list);
        AEPutPtr(&list, 0, orv::twain::kRecordItemType, answered.data(), Size(answered.size()));
        AEPutPtr(&list, 0, orv::twain::kDataItemType, data.data(), Size(data.size()));
        AEPutPtr(&list, 0, orv::twain::kImageCountItemType, countBytes, 4);
        AEPutParamDesc(&reply, keyDirectObject, &list);
        AEDisposeDesc(&list);
        // Only noted here: the reply has not left while the handler runs, so the main loop sends
        // the message after Poll returns. 0 counts as an id, hence -1 for none.
        pendingPort = int(Integer(step, "Port", -1));
        return noErr;
      });
  if (server.Open(orv::twain::kApplicationSignature) != noErr) {
    std::fprintf(stderr, "orv-twain-fake-peer: no socket for 'ovSc'\n");
    return 1;
  }
  for (;;) {
    server.Poll(-1);
    if (pendingPort >= 0) {
      SendToPort(pendingPort);
      pendingPort = -1;
    }
    // Both are needed: a peer still connected may send more, and one that disconnects midway may
    // come back for the remaining steps.
    if (next >= CFArrayGetCount(steps) && server.Connections() == 0) break;
  }
  server.Close();
  std::fclose(log);
  return 0;
}
