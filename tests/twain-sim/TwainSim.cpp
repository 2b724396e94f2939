/*
 * Sends the TWAIN triplets of a property list script, one Apple event after another, to the
 * application with the signature kApplicationSignature, and checks what comes back. ReadScript
 * turns the file into a Script, or into an error text, before anything is sent. Play then encodes
 * a record and payload for a step, waits for the reply, reads the image file, compares the results
 * with the step's expectation and hands the Outcome to a callback. The image file is shared with
 * the application, so it is read before the next triplet goes out.
 */
#include "tests/twain-sim/TwainSim.h"

#include "platform/appleevents/AppleEvents.h"
#include "platform/cf/CFHolder.h"
#include "platform/cf/CFMessagePort.h"
#include "platform/cf/CFRunLoop.h"
#include "platform/cf/CoreFoundation.h"
#include "platform/cf/LocalSocket.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

namespace orv::twainsim {

namespace {

CFTypeRef Value(CFDictionaryRef dict, const char* key) {
  orv::cf::CFHolder<CFStringRef> name(
      CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8));
  CFTypeRef value = CFDictionaryGetValue(dict, name.get());
  return value;
}

// An integer, data or string value of `key`; false when it is there but of
// another type.
bool Integer(CFDictionaryRef dict, const char* key, std::optional<long long>& out) {
  CFTypeRef value = Value(dict, key);
  // An absent key is no error and leaves `out` empty; ReadStep itself insists on the ones it
  // needs.
  if (!value) return true;
  long long number = 0;
  if (CFGetTypeID(value) != CFNumberGetTypeID() ||
      !CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberSInt64Type, &number))
    return false;
  out = number;
  return true;
}

// Follows Integer: an absent key succeeds with `out` empty, another type fails. The bytes are
// copied, so `out` may outlive the property list.
bool Data(CFDictionaryRef dict, const char* key, std::optional<twain::Bytes>& out) {
  CFTypeRef value = Value(dict, key);
  if (!value) return true;
  if (CFGetTypeID(value) != CFDataGetTypeID()) return false;
  const auto* bytes = CFDataGetBytePtr(static_cast<CFDataRef>(value));
  out = twain::Bytes(bytes, bytes + CFDataGetLength(static_cast<CFDataRef>(value)));
  return true;
}

bool ReadStep(CFDictionaryRef dict, Step& step, std::string& error) {
  std::optional<long long> dg, dat, msg, size;
  std::optional<twain::Bytes> data;
  if (!Integer(dict, "DG", dg) || !Integer(dict, "DAT", dat) || !Integer(dict, "MSG", msg) ||
      !Integer(dict, "DataSize", size) || !Data(dict, "Data", data) || !dg || !dat || !msg) {
    error = "a triplet needs integers DG, DAT and MSG (DataSize an integer, Data data)";
    return false;
  }
  step.dg = static_cast<TW_UINT32>(*dg);
  step.dat = static_cast<TW_UINT16>(*dat);
  step.msg = static_cast<TW_UINT16>(*msg);
  if (data) step.data = *data;
  if (step.data.size() > twain::kMaxPayload) {
    error = "a triplet's data above 1000 bytes";
    return false;
  }
  const bool capabilitySet = step.dat == DAT_CAPABILITY && step.msg == MSG_SET;
  // An explicit DataSize wins, even when it disagrees with the data. Otherwise setting a
  // capability states the payload's real length (12 bytes of data give 12), and any other triplet
  // states kGenericDataSize whatever its data.
  step.dataSize = size            ? static_cast<TW_UINT32>(*size)
                  : capabilitySet ? static_cast<TW_UINT32>(step.data.size())
                                  : twain::kGenericDataSize;
  CFTypeRef expect = Value(dict, "Expect");
  // Without Expect the step is still sent, and only a failed event or an unreadable reply counts
  // against it.
  if (!expect) return true;
  if (CFGetTypeID(expect) != CFDictionaryGetTypeID()) {
    error = "Expect is not a dictionary";
    return false;
  }
  auto e = static_cast<CFDictionaryRef>(expect);
  std::optional<long long> result, dataSize, count;
  if (!Integer(e, "Result", result) || !Integer(e, "DataSize", dataSize) ||
      !Integer(e, "ImageCount", count) || !Data(e, "Answer", step.expect.answer) ||
      !Data(e, "Image", step.expect.image)) {
    error = "Expect: Result, DataSize and ImageCount are integers, Answer and Image data";
    return false;
  }
  if (result) step.expect.result = static_cast<TW_UINT16>(*result);
  if (dataSize) step.expect.dataSize = static_cast<TW_UINT32>(*dataSize);
  if (count) step.expect.imageCount = static_cast<std::uint32_t>(*count);
  return true;
}

CFDataRef RecordPort(CFMessagePortRef, SInt32 msgid, CFDataRef, void* info) {
  static_cast<std::vector<std::int32_t>*>(info)->push_back(msgid);
  return nullptr;
}

// For failure messages, so cut at 16 bytes: 01 and ff give "01 ff", while a 20-byte answer shows
// its first 16 followed by " ...".
std::string Hex(const twain::Bytes& bytes) {
  std::ostringstream out;
  for (std::size_t i = 0; i < bytes.size() && i < 16; ++i) {
    char text[4];
    std::snprintf(text, sizeof text, "%02x", bytes[i]);
    out << (i ? " " : "") << text;
  }
  if (bytes.size() > 16) out << " ...";
  return out.str();
}

// Adds a line for each mismatch rather than stopping at the first, so one run shows everything
// that differs in a step. Expectations left empty are skipped.
void Compare(const Expectation& expect, Outcome& outcome) {
  auto fail = [&](const std::string& what) { outcome.failures.push_back(what); };
  if (expect.result && *expect.result != outcome.record.Result)
    fail("result " + std::to_string(outcome.record.Result) + ", expected " +
         std::to_string(*expect.result));
  if (expect.dataSize && *expect.dataSize != outcome.record.sizeofpData)
    fail("data size " + std::to_string(outcome.record.sizeofpData) + ", expected " +
         std::to_string(*expect.dataSize));
  if (expect.answer && *expect.answer != outcome.answer)
    fail("answer [" + Hex(outcome.answer) + "], expected [" + Hex(*expect.answer) + "]");
  if (expect.imageCount && *expect.imageCount != outcome.imageCount)
    fail("image count " + std::to_string(outcome.imageCount) + ", expected " +
         std::to_string(*expect.imageCount));
  if (expect.image && *expect.image != outcome.image)
    fail("image of " + std::to_string(outcome.image.size()) + " bytes, expected " +
         std::to_string(expect.image->size()));
}

// The reply's items into the outcome; false when they do not fit a reply.
bool ReadReply(const AppleEvent& reply, Outcome& outcome) {
  AEDescList items;
  if (AEGetParamDesc(&reply, keyDirectObject, typeAEList, &items) != 0) return false;
  std::uint8_t record[twain::kRecordSize];
  std::uint8_t answer[twain::kMaxPayload];
  std::uint8_t count[4];
  Size recordSize = 0, answerSize = 0, countSize = 0;
  // The three items must come in this order and with these types. AEGetNthPtr reports an item's
  // full size, which can exceed the buffer, so answerSize is checked before `answer` is copied out
  // by that size.
  const bool fits =
      AEGetNthPtr(&items, 1, twain::kRecordItemType, nullptr, nullptr, record, sizeof record,
                  &recordSize) == 0 &&
      AEGetNthPtr(&items, 2, twain::kDataItemType, nullptr, nullptr, answer, sizeof answer,
                  &answerSize) == 0 &&
      AEGetNthPtr(&items, 3, twain::kImageCountItemType, nullptr, nullptr, count, sizeof count,
                  &countSize) == 0 &&
      countSize == 4 && answerSize <= static_cast<Size>(sizeof answer) &&
      twain::DecodeRecord(record, static_cast<std::size_t>(recordSize), outcome.record);
  AEDisposeDesc(&items);
  if (!fits) return false;
  outcome.answer.assign(answer, answer + answerSize);
  // Lowest byte first: 10 27 00 00 is 10000. The top byte is made unsigned before the shift, as a
  // value of hexadecimal 80 or more would otherwise reach the sign bit of an int.
  outcome.imageCount =
      count[0] | count[1] << 8 | count[2] << 16 | static_cast<std::uint32_t>(count[3]) << 24;
  return true;
}

// The first `count` bytes of the image file into `image` (its storage kept
// from one reply to the next); fewer when the file holds fewer.
void ReadImage(std::uint32_t count, twain::Bytes& image) {
  image.clear();
  const std::string folder = orv::ae::CheckedPrivateFolder();
  if (folder.empty() || count == 0) return;
  const int fd =
      ::open((folder + "/" + twain::kImageFileName).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  // Sized for the full count first and cut to the bytes really read afterwards: a count of 500
  // with a 300-byte file gives 300, which Compare reports when an image is expected. The loop is
  // there because read may return less than asked.
  image.resize(count);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::read(fd, image.data() + done, count - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  image.resize(done);
  ::close(fd);
}

}  // namespace

// All or nothing: one bad triplet drops the whole script, so Play is not handed half of one.
// `error` is written only when nothing is returned.
std::optional<Script> ReadScript(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path;
    return std::nullopt;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  orv::cf::CFHolder<CFDataRef> data(CFDataCreate(
      nullptr, reinterpret_cast<const UInt8*>(text.data()), static_cast<CFIndex>(text.size())));
  orv::cf::CFHolder<CFPropertyListRef> list(
      CFPropertyListCreateWithData(nullptr, data.get(), 0, nullptr, nullptr));
  if (!list || CFGetTypeID(list.get()) != CFDictionaryGetTypeID()) {
    error = path + " is not a property list dictionary";
    return std::nullopt;
  }
  auto root = static_cast<CFDictionaryRef>(list.get());
  Script script;
  bool good = true;
  std::optional<long long> ticks;
  if (!Integer(root, "TimeoutTicks", ticks)) good = false;
  if (ticks) script.timeoutTicks = static_cast<long>(*ticks);
  CFTypeRef name = Value(root, "ClientName");
  if (name) {
    if (CFGetTypeID(name) != CFStringGetTypeID()) {
      good = false;
    } else {
      char text[64] = {};
      CFStringGetCString(static_cast<CFStringRef>(name), text, sizeof text, kCFStringEncodingUTF8);
      script.clientName = text;
    }
  }
  // 33 bytes are what fits behind the length byte in ProductName. Play copies the name without a
  // check of its own, so the limit must hold before a Script reaches it.
  if (!good || script.clientName.size() > 33 || script.timeoutTicks <= 0) {
    error = "ClientName is a string of at most 33 bytes, TimeoutTicks a positive integer";
    good = false;
  }
  CFTypeRef triplets = Value(root, "Triplets");
  if (good && (!triplets || CFGetTypeID(triplets) != CFArrayGetTypeID())) {
    error = "Triplets is an array";
    good = false;
  }
  // `good` is tested first: after an earlier error `triplets` may be null or no array.
  for (CFIndex i = 0; good && i < CFArrayGetCount(static_cast<CFArrayRef>(triplets)); ++i) {
    CFTypeRef item = CFArrayGetValueAtIndex(static_cast<CFArrayRef>(triplets), i);
    Step step;
    if (CFGetTypeID(item) != CFDictionaryGetTypeID()) {
      error = "a triplet is a dictionary";
      good = false;
    } else if (!ReadStep(static_cast<CFDictionaryRef>(item), step, error)) {
      good = false;
    }
    if (good) script.steps.push_back(std::move(step));
    if (!good) error = "triplet " + std::to_string(i + 1) + ": " + error;
  }
  if (!good) return std::nullopt;
  return script;
}

// The Outcome passed to `each` is one object reused for every step, which keeps its image buffer
// allocated; a callback that needs it after returning must copy it.
void Play(const Script& script, const std::function<void(std::size_t, const Outcome&)>& each) {
  std::vector<std::int32_t> portMessages;
  // The port borrows the vector, with no retain or release callbacks. It is declared before the
  // port and the source so that it is destroyed after them.
  CFMessagePortContext context{0, &portMessages, nullptr, nullptr, nullptr};
  orv::cf::CFHolder<CFMessagePortRef> port(
      CFMessagePortCreateLocal(nullptr, CFSTR("orvswds"), RecordPort, &context, nullptr));
  orv::cf::CFHolder<CFRunLoopSourceRef> source(
      port.get() ? CFMessagePortCreateRunLoopSource(nullptr, port.get(), 0) : nullptr);
  if (source) CFRunLoopAddSource(CFRunLoopGetCurrent(), source.get(), kCFRunLoopDefaultMode);

  Outcome outcome;
  for (std::size_t i = 0; i < script.steps.size(); ++i) {
    const Step& step = script.steps[i];
    twain::TwainEventRec record{};
    record.Source.Id = 1;
    record.Source.ProtocolMajor = TWON_PROTOCOLMAJOR;
    record.Source.ProtocolMinor = TWON_PROTOCOLMINOR;
    record.Source.SupportedGroups = DG_CONTROL | DG_IMAGE;
    // A Pascal string, length byte first: "ab" is stored as 2, 'a', 'b'. The rest stays zero from
    // the record's initialisation.
    record.Source.ProductName[0] = static_cast<char>(script.clientName.size());
    std::memcpy(record.Source.ProductName + 1, script.clientName.data(), script.clientName.size());
    record.DG = step.dg;
    record.Dat = step.dat;
    record.Msg = step.msg;
    // A peer that returns the record without setting a result then reads as failed, not as
    // successful.
    record.Result = TWRC_FAILURE;
    record.sizeofpData = step.dataSize;
    record.processor = twain::kProcessorLittleEndian;
    const twain::RecordBytes bytes = twain::EncodeRecord(record);

    const OSType signature = twain::kApplicationSignature;
    AEAddressDesc target;
    AECreateDesc(typeApplSignature, &signature, sizeof signature, &target);
    // Starting the reply as a null descriptor lets the AEDisposeDesc below run even when AESend
    // fails and fills nothing in.
    AppleEvent event, reply{typeNull, nullptr};
    AECreateAppleEvent(twain::kTripletEventClass, twain::kTripletEventID, &target,
                       kAutoGenerateReturnID, kAnyTransactionID, &event);
    AEDisposeDesc(&target);
    AEDescList items;
    AECreateList(nullptr, 0, false, &items);
    AEPutPtr(&items, 0, twain::kRecordItemType, bytes.data(), static_cast<Size>(bytes.size()));
    AEPutPtr(&items, 0, twain::kDataItemType, step.data.data(),
             static_cast<Size>(step.data.size()));
    AEPutParamDesc(&event, keyDirectObject, &items);
    AEDisposeDesc(&items);

    // Cleared before sending: after a failed event the callback must not see the previous step's
    // answer or image.
    outcome.record = twain::TwainEventRec{};
    outcome.answer.clear();
    outcome.imageCount = 0;
    outcome.image.clear();
    outcome.failures.clear();
    outcome.sent = AESend(&event, &reply, kAEWaitReply, kAENormalPriority, script.timeoutTicks,
                          nullptr, nullptr);
    AEDisposeDesc(&event);
    if (outcome.sent != 0) {
      outcome.failures.push_back("the event failed: " + std::to_string(outcome.sent));
    } else if (!ReadReply(reply, outcome)) {
      outcome.failures.push_back("the reply does not hold a record, an answer and an image count");
    } else {
      ReadImage(outcome.imageCount, outcome.image);
      Compare(step.expect, outcome);
    }
    AEDisposeDesc(&reply);
    // A time of 0 handles what is already waiting and returns without blocking. The list is not
    // cleared between steps, so the third outcome also holds the ids of the first two, and a
    // message that arrives late shows up in a later outcome.
    if (source) CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false);
    outcome.portMessages = portMessages;
    each(i, outcome);
  }
  // RecordPort writes into a local of this call, so the source leaves the thread's run loop before
  // that local goes.
  if (source) {
    CFRunLoopRemoveSource(CFRunLoopGetCurrent(), source.get(), kCFRunLoopDefaultMode);
  }
}

// Keeps a copy of every outcome, images included; the callback form holds one at a time.
std::vector<Outcome> Play(const Script& script) {
  std::vector<Outcome> outcomes;
  Play(script, [&outcomes](std::size_t, const Outcome& outcome) { outcomes.push_back(outcome); });
  return outcomes;
}

}  // namespace orv::twainsim
