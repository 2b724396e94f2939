/*
 * Carries triplet items to the scanning application as one Apple event and brings the items of its
 * answer back. The two peer checks share one test, a kept connection or else a trial connect to
 * the application's socket, and the waiting one repeats it until a deadline. Send builds the
 * event, waits for the reply and unpacks its list, stopping at the first error. Nothing is
 * remembered here between calls; a kept connection belongs to the Apple event layer.
 */
#include "twain/AETransport.h"

#include "platform/appleevents/AppleEvents.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <thread>

namespace orv::twainsource {

namespace {

// Whether a server accepts on the socket at `path` now.
bool Accepts(const std::string& path) {
  sockaddr_un address{};
  // A path that would not fit together with its final zero byte is refused, since a shortened one
  // would name another socket.
  if (path.empty() || path.size() >= sizeof(address.sun_path)) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // Only the connect matters: the connection is closed at once without a byte sent, so the server
  // sees an empty visit.
  const bool accepted = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  ::close(fd);
  return accepted;
}

// Disposes of the descriptors it holds when it goes.
struct Descriptors {
  // All five start out null, so leaving Send early disposes of those already made and finds the
  // rest empty.
  ~Descriptors() {
    for (AEDesc* d : {&target, &event, &list, &reply, &answer}) AEDisposeDesc(d);
  }
  AEDesc target{typeNull, nullptr};
  AEDesc event{typeNull, nullptr};
  AEDesc list{typeNull, nullptr};
  AEDesc reply{typeNull, nullptr};
  AEDesc answer{typeNull, nullptr};
};

class AppleEventTransport : public TripletTransport {
 public:
  // A connection kept from the last triplet shows the peer without a new
  // one: a peer that closed it is looked for again.
  bool PeerAccepts() override {
    // The kept connection is asked about first, which spares the trial connect when there is one.
    return ae::KeepsConnectionTo(twain::kApplicationSignature) ||
           Accepts(ae::SocketPathForSignature(twain::kApplicationSignature));
  }

  bool WaitForPeer(std::chrono::milliseconds wait) override {
    // The started program makes its socket when it is ready; look again
    // at short, growing intervals until it accepts or the time is up.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    // The pauses run 5, 10, 20, 40, 80 and then 100 ms.
    auto pause = std::chrono::milliseconds(5);
    for (;;) {
      // Looking before checking the time means that even a wait of zero gets one look.
      if (PeerAccepts()) return true;
      const auto now = std::chrono::steady_clock::now();
      if (now >= deadline) return false;
      // The pause is cut to the time left, so the last look falls at the deadline and not up to
      // 100 ms after it.
      std::this_thread::sleep_for(
          std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
      pause = std::min(pause * 2, std::chrono::milliseconds(100));
    }
  }

  OSErr Send(const std::vector<ReplyItem>& items, std::chrono::milliseconds wait,
             std::vector<ReplyItem>& reply) override {
    Descriptors d;
    const OSType signature = twain::kApplicationSignature;
    OSErr err = AECreateDesc(typeApplSignature, &signature, sizeof(signature), &d.target);
    if (err == noErr)
      err = AECreateAppleEvent(twain::kTripletEventClass, twain::kTripletEventID, &d.target,
                               kAutoGenerateReturnID, kAnyTransactionID, &d.event);
    if (err == noErr) err = AECreateList(nullptr, 0, false, &d.list);
    for (const ReplyItem& item : items) {
      // Index 0 appends, which keeps the items in their order. After an error the remaining items
      // are passed over and the error is returned below.
      if (err == noErr)
        err = AEPutPtr(&d.list, 0, item.type, item.bytes.data(), Size(item.bytes.size()));
    }
    if (err == noErr) err = AEPutParamDesc(&d.event, keyDirectObject, &d.list);
    if (err != noErr) return err;
    // AESend counts in ticks of 1/60 second. Rounding up makes 1 ms one tick, 1000 ms 60 and 1001
    // ms 61; the minimum of 1 keeps a zero or negative wait from becoming one of AESend's special
    // values.
    const long ticks = std::max<long>(1, long((wait.count() * 60 + 999) / 1000));
    err = AESend(&d.event, &d.reply, kAEWaitReply, kAENormalPriority, ticks, nullptr, nullptr);
    if (err != noErr) return err;
    err = AEGetParamDesc(&d.reply, keyDirectObject, typeAEList, &d.answer);
    if (err != noErr) return err;
    long count = 0;
    if ((err = AECountItems(&d.answer, &count)) != noErr) return err;
    // Until here an error leaves the caller's `reply` as it was; an error in the loop leaves the
    // items read so far, so the result has to be checked first.
    reply.clear();
    for (long i = 1; i <= count; ++i) {
      ReplyItem item;
      Size size = 0;
      // List indexes start at 1. The first call, with no buffer, learns only the type and size;
      // the second fills the buffer made to that size. The wild card keeps each item in its own
      // type.
      err = AEGetNthPtr(&d.answer, i, typeWildCard, nullptr, &item.type, nullptr, 0, &size);
      if (err != noErr) return err;
      item.bytes.resize(std::size_t(size));
      err = AEGetNthPtr(&d.answer, i, typeWildCard, nullptr, &item.type, item.bytes.data(), size,
                        nullptr);
      if (err != noErr) return err;
      reply.push_back(std::move(item));
    }
    return noErr;
  }
};

}  // namespace

std::unique_ptr<TripletTransport> MakeAppleEventTransport() {
  return std::make_unique<AppleEventTransport>();
}

}  // namespace orv::twainsource
