/*
 * Answers the services-interface and PML calls from devices a test has scripted, with no hardware
 * behind them. The scripts, call counts, live-device count and started sessions sit in one shared
 * state under one mutex. Device, connection, protocol and result handles carry copies of the
 * scripted data, so later script changes do not reach them. A connection has its own lock and byte
 * buffer, which writes fill and reads drain. A discovery session runs a thread that turns posted
 * events into devices and callbacks. Where both locks are needed, the shared one is taken before
 * the session's.
 */
#include "tests/support/FakeServicesInterface.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <list>
#include <mutex>
#include <thread>

#include "tests/support/FakeServicesRecords.h"

namespace {

using orv_test::FakeServices;
using orv_test::fake_si::Note;

// One mutex guards all the fields, and one condition variable serves waits for counts, for
// released devices and for the end of a held create. Each waiter therefore tests its own
// predicate, and changes that can satisfy one use notify_all.
struct State {
  std::mutex lock;
  std::condition_variable changed;
  std::map<std::string, FakeServices::Device> devices;
  // The transparent comparator lets a string_view be looked up without building a std::string.
  std::map<std::string, int, std::less<>> counts;
  std::map<std::string, int> attempts;  // SIDeviceCreateWithAddress per URI
  // Raised by NewDevice and lowered by SIDeviceRelease. Reset leaves it alone, because handles
  // already given out still have to be released.
  int live = 0;
  // Sessions that have started and not been stopped; Post reaches these and no others. The
  // pointers are not owned here.
  std::list<SIDiscovery> sessions;
  bool generic = false;
  std::map<int, std::pair<SIStatus, SIStatus>> discoveryFailures;  // method -> create, start
  bool holdCreate = false;
  orv::si::LayerOptions options;
};

// The state is allocated once and never destroyed, so threads still running while the process
// exits do not meet a destroyed mutex.
State& Shared() {
  static State* state = new State;
  return *state;
}

// Negative seconds count as 0, which makes a wait test its predicate and give up at once. For
// example, 0.5 becomes 500000 microseconds from now. The steady clock keeps changes of the system
// time from stretching or cutting a wait.
std::chrono::steady_clock::time_point Deadline(double seconds) {
  return std::chrono::steady_clock::now() +
         std::chrono::microseconds(static_cast<std::int64_t>(std::max(seconds, 0.0) * 1e6));
}

// The caller must hold the shared lock, since the live count is changed here without taking it.
// The record owns its copy of the device, so AddDevice or RemoveDevice does not alter a handle
// already given out.
SIDevice NewDevice(const std::string& uri, FakeServices::Device device) {
  auto* record = new SIDeviceRecord{uri, std::move(device), {}};
  // The address points into its own record. It is set after the record has reached its final place
  // on the heap, and a copied or moved record would still point at the old one.
  record->address.device = &record->device;
  ++Shared().live;
  return record;
}

// The pointer is borrowed from the optional's string and lasts as long as the record that holds
// it. A field the test left unset gives null, which differs from an empty string.
const char* Text(const std::optional<std::string>& text) { return text ? text->c_str() : nullptr; }

}  // namespace

namespace orv_test {

namespace fake_si {

// Takes the shared lock itself, and std::mutex is not recursive, so a caller that already holds
// that lock would deadlock. This is why the calls below note themselves before they lock.
void Note(std::string_view name) {
  State& state = Shared();
  {
    std::lock_guard<std::mutex> hold(state.lock);
    auto found = state.counts.find(name);
    if (found == state.counts.end()) found = state.counts.emplace(std::string(name), 0).first;
    ++found->second;
  }
  state.changed.notify_all();
}

// The size + 1 takes in the terminating null, and memcpy keeps nulls inside the text. The array
// comes from new[], so it must be freed with delete[], as the release functions here do.
char* CopyText(const std::string& text) {
  char* copy = new char[text.size() + 1];
  std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

}  // namespace fake_si

// Live devices, started sessions and layer options survive a reset. Clearing holdCreate and
// notifying lets a SIDiscoveryCreate that is being held go on.
void FakeServices::Reset() {
  State& state = Shared();
  std::lock_guard<std::mutex> hold(state.lock);
  state.devices.clear();
  state.counts.clear();
  state.attempts.clear();
  state.discoveryFailures.clear();
  state.generic = false;
  state.holdCreate = false;
  state.changed.notify_all();
}

// Replaces a device already scripted under the URI. The attempt count for that URI goes on, so
// creates tried before this call count towards foundAtAttempt.
void FakeServices::AddDevice(const std::string& uri, Device device) {
  std::lock_guard<std::mutex> hold(Shared().lock);
  Shared().devices[uri] = std::move(device);
}

void FakeServices::RemoveDevice(const std::string& uri) {
  std::lock_guard<std::mutex> hold(Shared().lock);
  Shared().devices.erase(uri);
}

int FakeServices::Count(std::string_view call) {
  std::lock_guard<std::mutex> hold(Shared().lock);
  const auto found = Shared().counts.find(call);
  return found == Shared().counts.end() ? 0 : found->second;
}

bool FakeServices::WaitForCount(std::string_view call, int n, double seconds) {
  State& state = Shared();
  std::unique_lock<std::mutex> hold(state.lock);
  // The predicate runs with the lock held, so it reads the map directly; calling Count here would
  // lock the same mutex twice.
  return state.changed.wait_until(hold, Deadline(seconds), [&] {
    const auto found = state.counts.find(call);
    return found != state.counts.end() && found->second >= n;
  });
}

int FakeServices::LiveDevices() {
  std::lock_guard<std::mutex> hold(Shared().lock);
  return Shared().live;
}

bool FakeServices::WaitForNoLiveDevices(double seconds) {
  State& state = Shared();
  std::unique_lock<std::mutex> hold(state.lock);
  return state.changed.wait_until(hold, Deadline(seconds), [&] { return state.live == 0; });
}

}  // namespace orv_test

// Devices and addresses.

int SIDeviceIsEnabledGenericDeviceSupport() {
  Note("SIDeviceIsEnabledGenericDeviceSupport");
  std::lock_guard<std::mutex> hold(Shared().lock);
  return Shared().generic ? 1 : 0;
}

void SIDeviceEnableGenericDeviceSupport() {
  Note("SIDeviceEnableGenericDeviceSupport");
  std::lock_guard<std::mutex> hold(Shared().lock);
  Shared().generic = true;
}

SIStatus SIDeviceCreateWithAddress(const char* uri, SIDevice* device) {
  Note("SIDeviceCreateWithAddress");
  if (device == nullptr) return kSIBadArgument;
  *device = nullptr;
  if (uri == nullptr) return kSIBadArgument;
  State& state = Shared();
  std::lock_guard<std::mutex> hold(state.lock);
  // Counted before the lookup, so attempts on an unknown URI count as well. With foundAtAttempt 3,
  // the first two calls give kSINoSuchDevice and the third and later ones succeed.
  const int attempt = ++state.attempts[uri];
  const auto found = state.devices.find(uri);
  if (found == state.devices.end()) return kSINoSuchDevice;
  const int from = found->second.foundAtAttempt;
  if (from == 0 || attempt < from) return kSINoSuchDevice;
  *device = NewDevice(uri, found->second);
  return kSINoError;
}

// A null handle is counted as a call but leaves the live count as it was. Pointers got from the
// device or its address end with it.
void SIDeviceRelease(SIDevice device) {
  Note("SIDeviceRelease");
  if (device == nullptr) return;
  {
    std::lock_guard<std::mutex> hold(Shared().lock);
    --Shared().live;
  }
  Shared().changed.notify_all();
  delete device;
}

// The address is part of the device record, so it needs no release of its own.
SIAddress SIDeviceGetAddress(SIDevice device) {
  return device == nullptr ? nullptr : &device->address;
}

const char* SIAddressGetSerialNumber(SIAddress address) {
  return address == nullptr ? nullptr : Text(address->device->serial);
}

const char* SIAddressGetNetworkAddress(SIAddress address) {
  return address == nullptr ? nullptr : Text(address->device->networkAddress);
}

const char* SIAddressGetBluetoothAddress(SIAddress address) {
  return address == nullptr ? nullptr : Text(address->device->bluetoothAddress);
}

char* SIDeviceCopyUserFriendlyName(SIDevice device) {
  if (device == nullptr || !device->device.friendlyName) return nullptr;
  return orv_test::fake_si::CopyText(*device->device.friendlyName);
}

void SIDeviceReleaseString(char* text) { delete[] text; }

// Relies on the null entry that ends the array; each text and the array itself were allocated
// separately with new[].
void SIDeviceReleaseStringArray(char** texts) {
  if (texts == nullptr) return;
  for (char** text = texts; *text != nullptr; ++text) delete[] * text;
  delete[] texts;
}

const char* SIDeviceGetModelName(SIDevice device) {
  return device == nullptr ? nullptr : Text(device->device.model);
}

const char* SIDeviceGetVendorName(SIDevice device) {
  return device == nullptr ? nullptr : Text(device->device.vendor);
}

// Connections.

struct SIConnectionRecord {
  // Holds its own copy of the channel's script, so the connection does not need the device handle
  // after creation. The copy is not changed afterwards, which is why the packet size can be read
  // without the lock.
  explicit SIConnectionRecord(FakeServices::Channel c) : channel(c) {}
  FakeServices::Channel channel;
  std::mutex lock;
  std::condition_variable changed;
  std::string pending;  // written, not yet read back
  bool open = false;
  bool closed = false;
  // Reads and writes that found the connection open, counted together; opening it again does not
  // restart the count.
  int calls = 0;
  // Calls now blocked in a wait on this record. SIConnectionRelease may not delete the record
  // until this is back to 0.
  int inside = 0;
};

SIStatus SIConnectionCreate(SIDevice device, const char* channel, SIConnection* connection) {
  Note("SIConnectionCreate");
  if (connection == nullptr) return kSIBadArgument;
  *connection = nullptr;
  if (device == nullptr || channel == nullptr) return kSIBadArgument;
  const auto found = device->device.channels.find(channel);
  if (found == device->device.channels.end()) return kSINoSuchChannel;
  *connection = new SIConnectionRecord(found->second);
  return kSINoError;
}

SIStatus SIConnectionOpen(SIConnection connection, double) {
  Note("SIConnectionOpen");
  if (connection == nullptr) return kSIBadArgument;
  std::lock_guard<std::mutex> hold(connection->lock);
  // A scripted failure leaves the connection unopened, so later reads and writes answer
  // kSINotOpen.
  if (connection->channel.openStatus != kSINoError) return connection->channel.openStatus;
  connection->open = true;
  // Opening again after a close makes the connection usable once more, with any unread bytes still
  // pending.
  connection->closed = false;
  return kSINoError;
}

int SIConnectionIsOpen(SIConnection connection) {
  if (connection == nullptr) return 0;
  std::lock_guard<std::mutex> hold(connection->lock);
  return connection->open && !connection->closed ? 1 : 0;
}

SIStatus SIConnectionGetMaxReadPacketSize(SIConnection connection, std::uint32_t* size) {
  if (size != nullptr) *size = 0;
  if (connection == nullptr || size == nullptr) return kSIBadArgument;
  *size = connection->channel.packetSize;
  return kSINoError;
}

SIStatus SIConnectionGetMaxWritePacketSize(SIConnection connection, std::uint32_t* size) {
  return SIConnectionGetMaxReadPacketSize(connection, size);
}

namespace {

// Counts the call; the status of a call that cannot go on, else nothing.
std::optional<SIStatus> Enter(SIConnection connection) {
  // The caller must hold the connection's lock. A call refused here is not counted towards
  // failAtCall.
  if (!connection->open || connection->closed) return kSINotOpen;
  ++connection->calls;
  // The count is at least 1 by now, so a failAtCall of 0 never matches. With 3, a write and a read
  // pass, the third call fails and the fourth passes again.
  if (connection->channel.failAtCall == connection->calls) return kSIIOError;
  return std::nullopt;
}

}  // namespace

SIStatus SIConnectionRead(SIConnection connection, void* buffer, std::uint32_t count, int exact,
                          double timeout, std::uint32_t* read) {
  Note("SIConnectionRead");
  if (read != nullptr) *read = 0;
  if (connection == nullptr || buffer == nullptr || read == nullptr) return kSIBadArgument;
  std::unique_lock<std::mutex> hold(connection->lock);
  if (auto status = Enter(connection)) return *status;
  const FakeServices::Channel& channel = connection->channel;
  // An exact read waits for the full count, any other read for a single byte. A count of 0 waits
  // for nothing, except on a silent channel, which still runs to its deadline.
  const std::size_t wanted = exact ? count : std::min<std::size_t>(count, 1);
  ++connection->inside;
  // The wait gives up the lock, so a write can add bytes or a close can end the wait in the
  // meantime.
  const bool came = connection->changed.wait_until(hold, Deadline(timeout), [&] {
    return connection->closed || (channel.behaviour != FakeServices::Behaviour::kSilent &&
                                  connection->pending.size() >= wanted);
  });
  --connection->inside;
  // Wakes a SIConnectionRelease that is waiting for the inside count to reach 0.
  connection->changed.notify_all();
  // A close wins over bytes that have arrived: they stay pending and the read reports 0.
  if (connection->closed) return kSINotOpen;
  // A timed-out exact read still hands over what there is: with 4 bytes pending and 10 wanted, it
  // gives 4 bytes and kSITimeout.
  std::size_t take = std::min<std::size_t>(count, connection->pending.size());
  if (channel.behaviour == FakeServices::Behaviour::kSilent) take = 0;
  // With 5 bytes pending, a trickle of 2 and a count of 10, three reads give 2, 2 and 1 bytes.
  // Exact reads are not cut, since they have waited for the full count.
  if (channel.behaviour == FakeServices::Behaviour::kTrickle && !exact) {
    take = std::min(take, channel.trickle);
  }
  std::memcpy(buffer, connection->pending.data(), take);
  connection->pending.erase(0, take);
  *read = static_cast<std::uint32_t>(take);
  return came ? kSINoError : kSITimeout;
}

SIStatus SIConnectionWrite(SIConnection connection, const void* bytes, std::uint32_t count, double,
                           std::uint32_t* written) {
  Note("SIConnectionWrite");
  if (written != nullptr) *written = 0;
  if (connection == nullptr || (bytes == nullptr && count > 0) || written == nullptr) {
    return kSIBadArgument;
  }
  {
    std::unique_lock<std::mutex> hold(connection->lock);
    if (auto status = Enter(connection)) return *status;
    if (connection->channel.stallWrites) {
      ++connection->inside;
      // No deadline applies here; only a close or a release ends the wait.
      connection->changed.wait(hold, [&] { return connection->closed; });
      --connection->inside;
      connection->changed.notify_all();
      return kSINotOpen;
    }
    // A silent channel reports the bytes as written but drops them, as no read would fetch them.
    if (connection->channel.behaviour != FakeServices::Behaviour::kSilent) {
      connection->pending.append(static_cast<const char*>(bytes), count);
    }
    *written = count;
  }
  connection->changed.notify_all();
  return kSINoError;
}

SIStatus SIConnectionClose(SIConnection connection) {
  Note("SIConnectionClose");
  if (connection == nullptr) return kSIBadArgument;
  {
    std::lock_guard<std::mutex> hold(connection->lock);
    // A second close, or one before any open, answers kSINotOpen.
    if (!connection->open || connection->closed) return kSINotOpen;
    connection->closed = true;
  }
  connection->changed.notify_all();
  return kSINoError;
}

void SIConnectionRelease(SIConnection connection) {
  if (connection == nullptr) return;
  {
    std::unique_lock<std::mutex> hold(connection->lock);
    // Marking the connection closed makes blocked reads and writes leave. The wait then lets them
    // finish with the mutex and condition variable before the record is deleted.
    connection->closed = true;
    connection->changed.notify_all();
    connection->changed.wait(hold, [&] { return connection->inside == 0; });
  }
  delete connection;
}

// Discovery sessions.

struct SIDiscoveryRecord {
  struct Event {
    std::string uri;
    std::uint32_t flags = 0;
    SIStatus status = kSINoError;
  };
  explicit SIDiscoveryRecord(int m) : method(m) {}
  int method;
  std::mutex lock;
  std::condition_variable changed;
  std::deque<Event> events;
  bool stopping = false;
  SIDiscoveryCallback callback = nullptr;
  void* context = nullptr;
  // Joinable from the start of a session until it is stopped, which is how a second start is
  // recognised and refused.
  std::thread thread;

  void Run() {
    while (true) {
      Event event;
      {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [&] { return stopping || !events.empty(); });
        // Tested before the queue is read, so events still waiting at a stop are not delivered.
        if (stopping) return;
        event = events.front();
        events.pop_front();
      }
      SIDevice device;
      {
        // The session's own lock has been given up by now. Post takes the shared lock and then the
        // session's, so holding them here in the opposite order could deadlock.
        std::lock_guard<std::mutex> shared(Shared().lock);
        // The script is looked up at delivery, not when the event was posted, and foundAtAttempt
        // plays no part. An unscripted URI gives a device with default fields.
        const auto found = Shared().devices.find(event.uri);
        device = NewDevice(
            event.uri, found == Shared().devices.end() ? FakeServices::Device() : found->second);
      }
      bool stopped;
      {
        std::lock_guard<std::mutex> hold(lock);
        // Checked again because a stop may have come while the device was being made. The device
        // has not been handed over yet, so it is released here; after the callback, releasing it
        // is the receiver's task.
        stopped = stopping;
      }
      if (stopped) {
        SIDeviceRelease(device);
        return;
      }
      // A stop between the check and the call waits for the call: it joins
      // this thread.
      callback(this, event.status, device, event.flags, context);
    }
  }
};

namespace orv_test {

// Replaces an earlier setting for the method. Passing kSINoError for one of the two steps lets
// that step work while the other fails.
void FakeServices::FailDiscovery(int method, SIStatus create, SIStatus start) {
  std::lock_guard<std::mutex> hold(Shared().lock);
  Shared().discoveryFailures[method] = {create, start};
}

void FakeServices::HoldDiscoveryCreate(bool hold) {
  {
    std::lock_guard<std::mutex> own(Shared().lock);
    Shared().holdCreate = hold;
  }
  Shared().changed.notify_all();
}

// The event is queued for the sessions started by now; one that starts later does not get it. The
// shared lock is held throughout, so no session can leave the list during the loop.
void FakeServices::Post(int method, const std::string& uri, std::uint32_t flags, SIStatus status) {
  std::lock_guard<std::mutex> hold(Shared().lock);
  for (SIDiscovery session : Shared().sessions) {
    if (session->method != method) continue;
    {
      std::lock_guard<std::mutex> own(session->lock);
      session->events.push_back({uri, flags, status});
    }
    session->changed.notify_all();
  }
}

}  // namespace orv_test

SIStatus SIDiscoveryCreate(int method, SIDiscovery* discovery) {
  Note("SIDiscoveryCreate");
  if (discovery == nullptr) return kSIBadArgument;
  *discovery = nullptr;
  if (method != 0 && method != 1 && method != 2 && method != 4) return kSIBadArgument;
  *discovery = new SIDiscoveryRecord(method);
  std::unique_lock<std::mutex> hold(Shared().lock);
  // The wait gives up the shared lock, so other calls go on while this one hangs. The handle is
  // already stored in the caller's variable, and it stays there when a failure is returned, so it
  // must be destroyed in that case too.
  Shared().changed.wait(hold, [] { return !Shared().holdCreate; });
  const auto failure = Shared().discoveryFailures.find(method);
  return failure == Shared().discoveryFailures.end() ? kSINoError : failure->second.first;
}

// Counted once the session gets what a test posts (or has failed).
SIStatus SIDiscoveryStartServiceDiscovery(SIDiscovery discovery, int, const char*,
                                          SIDiscoveryCallback callback, void* context) {
  if (discovery == nullptr || callback == nullptr || discovery->thread.joinable()) {
    Note("SIDiscoveryStartServiceDiscovery");
    return kSIBadArgument;
  }
  {
    std::unique_lock<std::mutex> hold(Shared().lock);
    const auto failure = Shared().discoveryFailures.find(discovery->method);
    if (failure != Shared().discoveryFailures.end() && failure->second.second != kSINoError) {
      hold.unlock();
      Note("SIDiscoveryStartServiceDiscovery");
      return failure->second.second;
    }
  }
  // Set before the thread is created, so Run can read the callback and context without a lock.
  discovery->callback = callback;
  discovery->context = context;
  discovery->stopping = false;
  discovery->thread = std::thread([discovery] { discovery->Run(); });
  {
    std::lock_guard<std::mutex> hold(Shared().lock);
    // Listed before the call is counted: a test that waits for the count and then posts is sure to
    // reach this session.
    Shared().sessions.push_back(discovery);
  }
  Note("SIDiscoveryStartServiceDiscovery");
  return kSINoError;
}

namespace {

void StopSession(SIDiscovery discovery) {
  {
    std::lock_guard<std::mutex> hold(Shared().lock);
    // Leaving the list first keeps Post from queueing more events. For a session that never
    // started this does nothing.
    Shared().sessions.remove(discovery);
  }
  // True when the callback itself stops the session, because callbacks run on the session's
  // thread.
  const bool own = discovery->thread.get_id() == std::this_thread::get_id();
  {
    std::lock_guard<std::mutex> hold(discovery->lock);
    discovery->stopping = true;
    discovery->events.clear();
  }
  discovery->changed.notify_all();
  if (!discovery->thread.joinable()) return;
  if (own) {
    // A thread cannot join itself, so it is detached, and Run ends once the callback has returned
    // and it sees the stop flag.
    discovery->thread.detach();
  } else {
    // Waits for a callback in progress, so none runs after this returns. The caller must not hold
    // a lock that the callback needs.
    discovery->thread.join();
  }
}

}  // namespace

void SIDiscoveryStopServiceDiscovery(SIDiscovery discovery) {
  Note("SIDiscoveryStopServiceDiscovery");
  if (discovery != nullptr) StopSession(discovery);
}

void SIDiscoveryDestroy(SIDiscovery discovery) {
  Note("SIDiscoveryDestroy");
  if (discovery == nullptr) return;
  StopSession(discovery);
  delete discovery;
}

// PML.

struct PmlProtocolRecord {
  FakeServices::Device device;
};
struct PmlOidRecord {
  std::string dotted;
};
struct PmlValueRecord {
  FakeServices::Value value;
};
struct PmlResultRecord {
  PmlValueRecord value;
};

// Copies the device, so the protocol stays usable after the device handle is released.
PmlProtocol PmlProtocolCreate(SIDevice device, int) {
  Note("PmlProtocolCreate");
  return device == nullptr ? nullptr : new PmlProtocolRecord{device->device};
}

void PmlProtocolDestroy(PmlProtocol protocol) {
  Note("PmlProtocolDestroy");
  delete protocol;
}

int PmlProtocolIsReachable(PmlProtocol protocol) {
  Note("PmlProtocolIsReachable");
  return protocol != nullptr && protocol->device.reachable ? 1 : 0;
}

PmlOid PmlOidCreateWithCString(const char* dotted) {
  Note("PmlOidCreateWithCString");
  if (dotted == nullptr || *dotted == '\0') return nullptr;
  const std::string text(dotted);
  // Accepts digits with single dots between them: "1.3.6" passes, while ".1", "1.", "1..3" and
  // "1.a" give null. The text is kept as written and compared as text, so "1.03" does not find a
  // value scripted under "1.3".
  if (text.find_first_not_of("0123456789.") != std::string::npos || text.front() == '.' ||
      text.back() == '.' || text.find("..") != std::string::npos) {
    return nullptr;
  }
  return new PmlOidRecord{text};
}

void PmlOidDestroy(PmlOid oid) {
  Note("PmlOidDestroy");
  delete oid;
}

SIStatus PmlProtocolGetValue(PmlProtocol protocol, PmlOid oid, PmlResult* result) {
  Note("PmlProtocolGetValue");
  if (result == nullptr) return kSIBadArgument;
  *result = nullptr;
  if (protocol == nullptr || oid == nullptr) return kSIBadArgument;
  // Reachability is tested before the table, so an unreachable device answers kSITimeout even for
  // an identifier it does not have.
  if (!protocol->device.reachable) return kSITimeout;
  const auto found = protocol->device.pml.find(oid->dotted);
  if (found == protocol->device.pml.end()) return kSINoSuchDevice;
  *result = new PmlResultRecord{{found->second}};
  return kSINoError;
}

void PmlResultDestroy(PmlResult result) {
  Note("PmlResultDestroy");
  delete result;
}

// The value lives inside the result, so it ends with PmlResultDestroy and is not freed by itself.
PmlValue PmlResultGetValue(PmlResult result) {
  return result == nullptr ? nullptr : &result->value;
}

// On entry, length holds the most bytes wanted; on return, it holds the bytes given, without the
// terminating null. For "ABCDE" and a length of 3, the copy is "ABC" and length stays 3. The
// caller frees the copy with SIDeviceReleaseString.
char* PmlValueCopyString(PmlValue value, std::uint16_t* length) {
  if (value == nullptr || length == nullptr) return nullptr;
  std::string text = value->value.text;
  if (text.size() > *length) text.resize(*length);
  *length = static_cast<std::uint16_t>(text.size());
  return orv_test::fake_si::CopyText(text);
}

const std::uint8_t* PmlValueGetBinary(PmlValue value, std::uint16_t capacity, std::uint8_t* buffer,
                                      std::uint16_t* length) {
  if (length != nullptr) *length = 0;
  if (value == nullptr || buffer == nullptr || length == nullptr) return nullptr;
  const auto& bytes = value->value.bytes;
  // Longer values are cut without an error: 6 bytes into a capacity of 4 copies 4 and sets length
  // to 4. An empty value still returns the buffer, with length 0.
  const std::size_t count = std::min<std::size_t>(capacity, bytes.size());
  std::copy_n(bytes.begin(), count, buffer);
  *length = static_cast<std::uint16_t>(count);
  return buffer;
}

namespace orv::si {

// Returns a copy taken under the lock, so a later SetLayerOptions does not change what the caller
// holds.
LayerOptions GetLayerOptions() {
  std::lock_guard<std::mutex> hold(Shared().lock);
  return Shared().options;
}

void SetLayerOptions(const LayerOptions& options) {
  std::lock_guard<std::mutex> hold(Shared().lock);
  Shared().options = options;
}

}  // namespace orv::si
