/*
 * Carries bytes over one services-interface connection, created and opened on demand. Synchronous
 * calls run the transfer and the delegate on the caller's thread; scheduled ones move packets on a
 * detached thread and reach the delegate through run-loop timers. fState marks the channel busy
 * from BeginOperation to FinishOperation, so each successful begin needs its finish. The
 * delegate's answers land in fContinue, which the scheduled loops test before each packet. TryLock
 * covers changes to the connection and the start of an operation, while fFieldsLock guards the
 * last error, the delegate and the run loop.
 */
#include "devicemodel/channels/ADMQVADataChannel.h"

#include <limits>

#include <algorithm>
#include <chrono>
#include <vector>

#include "devicemodel/base/ADMLogger.h"
#include "devicemodel/channels/DMChannelNames.h"
#include "devicemodel/services/ADMQVAProvider.h"
#include "devicemodel/services/DMServiceKeys.h"
#include "platform/foundation/NSThread.h"

namespace {

using Clock = std::chrono::steady_clock;

// Block size of the unbounded synchronous read, which takes a completely filled block as a sign
// that more may follow.
constexpr std::uint32_t kUnboundedBlock = 65536;
// A synchronous write has no time-out of its own: it ends by this one.
constexpr double kSynchronousWriteTimeout = 300;
// Next to no delay: the timer serves to move a call onto the run loop's thread, not to wait.
constexpr double kDelegateTimerInterval = 0.0001;
constexpr int kStateReading = 1;
constexpr int kStateWriting = 2;

// A negative time-out counts as 0, so the deadline is now. Loops take one deadline and give each
// call only what is left: with 10 seconds in all and 4 spent on the first read, the second gets 6.
// The steady clock keeps this right when the system time is changed.
Clock::time_point DeadlineAfter(double seconds) {
  return Clock::now() + std::chrono::duration_cast<Clock::duration>(
                            std::chrono::duration<double>(std::max(seconds, 0.0)));
}

// Seconds left until the deadline, 0 once it has passed.
double SecondsLeft(Clock::time_point deadline) {
  return std::max(0.0, std::chrono::duration<double>(deadline - Clock::now()).count());
}

PlistValue::Dictionary ErrorWithCode(int code) {
  return {{kDMErrorCode, PlistValue(static_cast<std::int64_t>(code))}};
}

}  // namespace

// The device made here passes to the channel, whose destructor releases it. No record or no device
// gives no channel.
std::shared_ptr<ADMQVADataChannel> ADMQVADataChannel::ChannelWithServiceInfo(
    std::shared_ptr<ADMServiceInfo> info, const std::optional<std::string>& name) {
  if (!info) return nullptr;
  SIDevice device = ADMQVAProvider::SharedQVAProvider()->NewQVADeviceFromServiceInfo(info.get());
  auto channel = ChannelWithDevice(device, name);
  if (channel) channel->fServiceInfo = std::move(info);
  return channel;
}

// Takes over the caller's reference to `device`. A channel made this way has no service info, so
// its log lines carry an empty URI.
std::shared_ptr<ADMQVADataChannel> ADMQVADataChannel::ChannelWithDevice(
    SIDevice device, const std::optional<std::string>& name) {
  if (device == nullptr) return nullptr;
  return std::make_shared<ADMQVADataChannel>(Private{}, device, name);
}

ADMQVADataChannel::ADMQVADataChannel(Private, SIDevice device, std::optional<std::string> name)
    : fDevice(device), fName(std::move(name)), fNotificationPort(NSPort::Port()) {}

ADMQVADataChannel::~ADMQVADataChannel() {
  // No scheduled operation can be running here, since its thread holds a shared pointer to the
  // channel. The connection is released before the device it was created on, and the port leaves
  // the run loop before it is invalidated.
  Invalidate();
  SIConnectionRelease(fConnection);
  SIDeviceRelease(fDevice);
  SetRunLoop(nullptr, {});
  fNotificationPort->Invalidate();
}

std::string ADMQVADataChannel::Name() const { return fName.value_or(kDMPrintChannelName); }

std::string ADMQVADataChannel::UriText() const {
  return fServiceInfo ? fServiceInfo->Uri().value_or("") : std::string();
}

// Errors and the delegate.

std::optional<PlistValue::Dictionary> ADMQVADataChannel::LastError() const {
  std::lock_guard<std::mutex> hold(fFieldsLock);
  return fLastError;
}

void ADMQVADataChannel::ClearError() {
  std::lock_guard<std::mutex> hold(fFieldsLock);
  fLastError.reset();
}

void ADMQVADataChannel::SetError(int code) {
  std::lock_guard<std::mutex> hold(fFieldsLock);
  fLastError = ErrorWithCode(code);
}

void ADMQVADataChannel::ReportError(const PlistValue::Dictionary& error) {
  std::shared_ptr<ADMDataChannelDelegate> delegate;
  {
    std::lock_guard<std::mutex> hold(fFieldsLock);
    // Only the pointer is fetched under the lock. fFieldsLock is not recursive, so a delegate that
    // called LastError or SetDelegate with it held would deadlock.
    if (fFlags & ADMDataChannelDelegate::kDidReceiveError) delegate = fDelegate.lock();
  }
  if (delegate) delegate->DataChannelDidReceiveError(*this, error);
}

void ADMQVADataChannel::CallDelegate(std::uint32_t flag, Delivery method, const NSData& data) {
  std::shared_ptr<ADMDataChannelDelegate> delegate;
  {
    std::lock_guard<std::mutex> hold(fFieldsLock);
    if (fFlags & flag) delegate = fDelegate.lock();
  }
  // Without a delegate, or when it does not implement the method, fContinue keeps its value and
  // the operation goes on.
  if (delegate) fContinue.store(((*delegate).*method)(*this, data));
}

std::shared_ptr<ADMDataChannelDelegate> ADMQVADataChannel::Delegate() const {
  std::lock_guard<std::mutex> hold(fFieldsLock);
  return fDelegate.lock();
}

void ADMQVADataChannel::SetDelegate(std::weak_ptr<ADMDataChannelDelegate> delegate) {
  const auto held = delegate.lock();
  // Asked before the lock is taken, because ImplementedMethods is the delegate's own code. The
  // answer is stored, so a delegate that changes it later must be set again.
  const std::uint32_t flags = held ? held->ImplementedMethods() : 0;
  std::lock_guard<std::mutex> hold(fFieldsLock);
  fDelegate = std::move(delegate);
  fFlags = flags;
}

void ADMQVADataChannel::FireTimer(std::function<void(ADMQVADataChannel&)> call) {
  std::shared_ptr<NSRunLoop> runLoop;
  std::set<std::string> modes;
  {
    std::lock_guard<std::mutex> hold(fFieldsLock);
    runLoop = fRunLoop;
    modes = fModes;
  }
  // Without a run loop or a mode the call is dropped: scheduled operations still move their bytes,
  // but the delegate hears nothing.
  if (!runLoop || modes.empty()) return;
  // The timer holds the channel weakly, so a waiting delivery does not keep it alive; if the
  // channel has gone, the call is skipped.
  std::weak_ptr<ADMQVADataChannel> weak =
      std::static_pointer_cast<ADMQVADataChannel>(shared_from_this());
  auto timer = NSTimer::TimerWithTimeInterval(kDelegateTimerInterval,
                                              [weak, call = std::move(call)](NSTimer&) {
                                                if (auto channel = weak.lock()) call(*channel);
                                              });
  // The same timer goes into each mode, so the call can run in whichever of them the loop is in.
  for (const std::string& mode : modes) runLoop->AddTimer(*timer, mode);
}

void ADMQVADataChannel::FireDelivery(std::uint32_t flag, Delivery method, NSData data) {
  FireTimer([flag, method, data = std::move(data)](ADMQVADataChannel& channel) {
    channel.CallDelegate(flag, method, data);
  });
}

void ADMQVADataChannel::FireError(PlistValue::Dictionary error) {
  FireTimer([error = std::move(error)](ADMQVADataChannel& channel) { channel.ReportError(error); });
}

// Run loops.

std::shared_ptr<NSRunLoop> ADMQVADataChannel::RunLoop() const {
  std::lock_guard<std::mutex> hold(fFieldsLock);
  return fRunLoop;
}

std::set<std::string> ADMQVADataChannel::RunLoopModes() const {
  std::lock_guard<std::mutex> hold(fFieldsLock);
  return fModes;
}

void ADMQVADataChannel::SetRunLoop(std::shared_ptr<NSRunLoop> runLoop,
                                   std::set<std::string> modes) {
  std::lock_guard<std::mutex> hold(fFieldsLock);
  // The port is in exactly the stored modes of the stored run loop. The old entries must therefore
  // be removed before the fields are overwritten, as afterwards nobody knows where the port was.
  if (fRunLoop) {
    for (const std::string& mode : fModes) fRunLoop->RemovePort(*fNotificationPort, mode);
  }
  fRunLoop = std::move(runLoop);
  fModes = std::move(modes);
  if (fRunLoop) {
    for (const std::string& mode : fModes) fRunLoop->AddPort(*fNotificationPort, mode);
  }
}

void ADMQVADataChannel::ScheduleInRunLoop(const std::shared_ptr<NSRunLoop>& runLoop,
                                          const std::string& mode) {
  // A channel locked by another thread ignores the request without an error.
  if (!runLoop || !TryLock()) return;
  std::shared_ptr<NSRunLoop> current = RunLoop();
  // Modes add up only on the same run loop. Another loop starts with this one mode, and SetRunLoop
  // takes the port off the former loop.
  std::set<std::string> modes = current == runLoop ? RunLoopModes() : std::set<std::string>();
  modes.insert(mode);
  SetRunLoop(runLoop, std::move(modes));
  Unlock();
}

void ADMQVADataChannel::RemoveFromRunLoop(const std::shared_ptr<NSRunLoop>& runLoop,
                                          const std::string& mode) {
  if (!runLoop || !TryLock()) return;
  if (RunLoop() == runLoop) {
    std::set<std::string> modes = RunLoopModes();
    // The run loop stays stored even when no mode is left; FireTimer then drops its calls.
    modes.erase(mode);
    SetRunLoop(runLoop, std::move(modes));
  }
  Unlock();
}

// Opening and closing.

bool ADMQVADataChannel::ConnectToDevice() {
  ClearError();
  // Tried, as open's own lock is: a channel busy on another thread answers
  // at once.
  if (!TryLock()) {
    SetError(1);
    ReportError(ErrorWithCode(1));
    return false;
  }
  // An existing connection is kept, so only the first call creates one. After a failure the
  // pointer is set to null again, which lets the next Open try afresh.
  if (fConnection == nullptr &&
      SIConnectionCreate(fDevice, Name().c_str(), &fConnection) != kSINoError) {
    fConnection = nullptr;
    SetError(2);
    ZMFLog("errors", "DataChannel: can't create connectionfor <%@> on <%@>", Name(), UriText());
    ReportError(ErrorWithCode(2));
  }
  const bool connected = fConnection != nullptr;
  Unlock();
  return connected;
}

bool ADMQVADataChannel::Open() {
  ClearError();
  // ConnectToDevice has already stored and reported its own error, so nothing is added here.
  if (!ConnectToDevice()) return false;
  int code = 0;
  if (!TryLock()) {
    code = 1;
  } else {
    // On a connection that is already open this whole block is skipped and Open succeeds at once.
    // That is why the read and write methods can call it each time.
    if (!SIConnectionIsOpen(fConnection)) {
      // Opening may take as long as a synchronous write, since it gets the same 300 seconds.
      if (SIConnectionOpen(fConnection, kSynchronousWriteTimeout) != kSINoError) {
        code = 3;
      } else {
        std::uint32_t size = 0;
        SIConnectionGetMaxWritePacketSize(fConnection, &size);
        // At least 1, even if the interface reports 0. The scheduled loops cut their requests to
        // these sizes, and a size of 0 would have them ask for no bytes.
        fMaxWritePacketSize.store(std::max<std::uint32_t>(size, 1));
        size = 0;
        SIConnectionGetMaxReadPacketSize(fConnection, &size);
        fMaxReadPacketSize.store(std::max<std::uint32_t>(size, 1));
      }
    }
    Unlock();
  }
  // The error is stored and reported only after Unlock, so the delegate runs without the lock that
  // was taken here.
  if (code == 0) return true;
  SetError(code);
  ReportError(ErrorWithCode(code));
  ZMFLog("errors", "DataChannel: can't open connection for <%@> on <%@>", Name(), UriText());
  return false;
}

void ADMQVADataChannel::Close() {
  ClearError();
  if (!TryLock()) {
    SetError(1);
    ReportError(ErrorWithCode(1));
    ZMFLog("warnings", "DataChannel: can't close connection for <%@> on <%@>", Name(), UriText());
    return;
  }
  // The connection is closed but not released; the next Open uses the same one again.
  if (fConnection != nullptr && SIConnectionIsOpen(fConnection)) SIConnectionClose(fConnection);
  Unlock();
}

bool ADMQVADataChannel::IsOpened() {
  std::lock_guard<NSRecursiveLock> hold(fLock);
  return fConnection != nullptr && SIConnectionIsOpen(fConnection) != 0;
}

// State.

bool ADMQVADataChannel::BeginOperation(int state) {
  if (!TryLock()) return false;
  // The lock is held just for this test and the change of state. From then on fState alone keeps
  // others out, including a second operation begun by a delegate on the same thread.
  const bool idle = fState.load() == 0;
  if (idle) {
    fState.store(state);
    // Clears a "stop" that a delegate gave during an earlier operation.
    fContinue.store(true);
  }
  Unlock();
  if (idle) return true;
  SetError(1);
  ZMFLog("errors", "DataChannel: can't get <%@> state for <%@>", Name(), UriText());
  ReportError(ErrorWithCode(1));
  return false;
}

void ADMQVADataChannel::FinishOperation() {
  fContinue.store(true);
  fState.store(0);
}

// Buffer-level reads and writes.

int ADMQVADataChannel::ReadToBuffer(std::uint8_t* buffer, int count, double timeout,
                                    SIStatus* error) {
  // Returns before `error` is touched, as does a failed Open below, so callers must also look at
  // the result.
  if (buffer == nullptr || count <= 0) return -1;
  ClearError();
  const auto deadline = DeadlineAfter(timeout);
  if (!Open()) return -1;
  SIStatus status = kSINoError;
  int done = 0;
  while (status == kSINoError && done < count) {
    std::uint32_t got = 0;
    status = SIConnectionRead(fConnection, buffer + done, static_cast<std::uint32_t>(count - done),
                              1, SecondsLeft(deadline), &got);
    // Limited to what was still missing, so `done` cannot pass `count` or run beyond the buffer
    // whatever `got` says.
    done +=
        static_cast<int>(std::min<std::uint32_t>(got, static_cast<std::uint32_t>(count - done)));
    // A read that brings too little without an error is repeated until the deadline, then counted
    // as timed out.
    if (status == kSINoError && done < count && SecondsLeft(deadline) <= 0) status = kSITimeout;
  }
  if (status != kSINoError) {
    ZMFLog("errors", "DataChannel: can't read data from <%@> on <%@>", Name(), UriText());
    if (error != nullptr) *error = status;
  }
  // Bytes win over the status: 60 of 100 bytes before a time-out return 60, with the time-out only
  // in `error`.
  return done > 0 ? done : status;
}

int ADMQVADataChannel::WriteFromBuffer(const std::uint8_t* bytes, std::size_t count, double timeout,
                                       SIStatus* error) {
  ClearError();
  const auto deadline = DeadlineAfter(timeout);
  if (!Open()) return -1;
  SIStatus status = kSINoError;
  std::size_t done = 0;
  while (status == kSINoError && done < count) {
    // The interface counts in 32 bits, so larger data goes out in several writes.
    const auto ask = static_cast<std::uint32_t>(
        std::min<std::size_t>(count - done, std::numeric_limits<std::uint32_t>::max()));
    std::uint32_t written = 0;
    status = SIConnectionWrite(fConnection, bytes + done, ask, SecondsLeft(deadline), &written);
    done += std::min(written, ask);
    // Without this, a write that takes no bytes and gives no error would be repeated for ever.
    if (status == kSINoError && written == 0) status = kSITimeout;
  }
  if (error != nullptr) *error = status;
  if (status != kSINoError) {
    ZMFLog("errors", "DataChannel: can't write data for <%@> on <%@>", Name(), UriText());
  }
  return done > 0 ? static_cast<int>(done) : status;
}

// Synchronous operations.

int ADMQVADataChannel::ReadData(NSData& data, int bytesToRead, double timeout) {
  if (bytesToRead <= 0) return -1;
  ClearError();
  if (!BeginOperation(kStateReading)) return 0;
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(bytesToRead));
  SIStatus status = kSINoError;
  const int result = ReadToBuffer(buffer.data(), bytesToRead, timeout, &status);
  if (result > 0) {
    // Appended after whatever the caller already had in `data`, and the delegate is given all of
    // it.
    data.insert(data.end(), buffer.begin(), buffer.begin() + result);
    CallDelegate(ADMDataChannelDelegate::kDidFinishReadData,
                 &ADMDataChannelDelegate::DataChannelDidFinishReadData, data);
  }
  // A partial read returns its bytes and still reports error 4. The test for a negative result
  // covers the early returns of ReadToBuffer, which leave `status` unset.
  if (status != kSINoError || result < 0) {
    ReportError(ErrorWithCode(4));
    SetError(4);
  }
  FinishOperation();
  return result;
}

int ADMQVADataChannel::ReadData(NSData& data, double timeout) {
  const auto deadline = DeadlineAfter(timeout);
  ClearError();
  if (!Open()) return -1;
  if (!BeginOperation(kStateReading)) return 0;
  std::vector<std::uint8_t> block(kUnboundedBlock);
  SIStatus status = kSINoError;
  std::size_t total = 0;
  for (;;) {
    std::uint32_t got = 0;
    status = SIConnectionRead(fConnection, block.data(), kUnboundedBlock, 0, SecondsLeft(deadline),
                              &got);
    got = std::min(got, kUnboundedBlock);
    data.insert(data.end(), block.begin(), block.begin() + got);
    total += got;
    // A short block that arrives once the deadline has passed counts as timed out, although its
    // bytes are kept.
    if (status == kSINoError && SecondsLeft(deadline) <= 0 && got < kUnboundedBlock) {
      status = kSITimeout;
    }
    // A full block or an empty one leads to another read; a partly filled one ends the loop. With
    // 65636 bytes waiting, the first read fills 65536, the second brings 100 and is the last.
    if (status != kSINoError || (got != kUnboundedBlock && got != 0)) break;
  }
  CallDelegate(ADMDataChannelDelegate::kDidFinishReadData,
               &ADMDataChannelDelegate::DataChannelDidFinishReadData, data);
  if (status != kSINoError) {
    ReportError(ErrorWithCode(status));
    SetError(status);
    ZMFLog("debug", "QVA Data Channel: could not read data from device '%@'", UriText());
  }
  FinishOperation();
  return total > 0 ? static_cast<int>(total) : status;
}

int ADMQVADataChannel::WriteData(const NSData& data) {
  ClearError();
  if (!Open()) return -1;
  if (!BeginOperation(kStateWriting)) return -1;
  SIStatus status = kSINoError;
  const int result = WriteFromBuffer(data.data(), data.size(), kSynchronousWriteTimeout, &status);
  if (result > 0) {
    CallDelegate(ADMDataChannelDelegate::kDidFinishWriteData,
                 &ADMDataChannelDelegate::DataChannelDidFinishWriteData, data);
  }
  // The channel is idle again before an error is reported, so the delegate may start a new
  // operation from its error method.
  FinishOperation();
  // Anything short of the whole data is error 5, though the caller still gets the number of bytes
  // that went out.
  if (result != static_cast<int>(data.size()) || status != kSINoError) {
    ReportError(ErrorWithCode(5));
    SetError(5);
  }
  return result;
}

// Scheduled operations.

void ADMQVADataChannel::ScheduleReadData(int bytesToRead, double timeout) {
  if (bytesToRead <= 0 || !BeginOperation(kStateReading)) return;
  if (!Open()) {
    ZMFLog("errors", "DataChannel: can't open connectionfor <%@> on <%@>", Name(), UriText());
    // Without this, a failed open would leave the channel marked as reading and each later
    // operation refused as busy.
    FinishOperation();
    return;
  }
  // The thread owns a reference, so the channel lives until the transfer ends even if its clients
  // let go.
  auto self = std::static_pointer_cast<ADMQVADataChannel>(shared_from_this());
  NSThread::Detach([self, bytesToRead, timeout] { self->RunScheduledRead(bytesToRead, timeout); });
}

void ADMQVADataChannel::ScheduleReadData(double timeout) {
  if (!BeginOperation(kStateReading)) return;
  if (!Open()) {
    FinishOperation();
    return;
  }
  auto self = std::static_pointer_cast<ADMQVADataChannel>(shared_from_this());
  // -1 stands for "no limit" in RunScheduledRead.
  NSThread::Detach([self, timeout] { self->RunScheduledRead(-1, timeout); });
}

void ADMQVADataChannel::ScheduleWriteData(NSData data, double timeout) {
  if (!BeginOperation(kStateWriting)) return;
  if (!Open()) {
    FinishOperation();
    return;
  }
  auto self = std::static_pointer_cast<ADMQVADataChannel>(shared_from_this());
  NSThread::Detach(
      [self, data = std::move(data), timeout] { self->RunScheduledWrite(data, timeout); });
}

void ADMQVADataChannel::RunScheduledRead(int count, double timeout) {
  const bool bounded = count >= 0;
  const auto deadline = DeadlineAfter(timeout);
  NSData data;
  std::vector<std::uint8_t> block;
  SIStatus status = kSINoError;
  // Delegate answers come from another thread by way of timers, so a few more blocks may be read
  // before a "stop" takes effect.
  while (status == kSINoError && fContinue.load() &&
         (!bounded || data.size() < static_cast<std::size_t>(count))) {
    std::uint32_t ask = fMaxReadPacketSize.load();
    // Never asks for more than is missing: 1000 bytes with a packet size of 512 are read as 512
    // and then 488.
    if (bounded)
      ask = std::min<std::uint32_t>(ask, static_cast<std::uint32_t>(count) - data.size());
    block.resize(ask);
    std::uint32_t got = 0;
    status = SIConnectionRead(fConnection, block.data(), ask, bounded ? 1 : 0,
                              SecondsLeft(deadline), &got);
    got = std::min(got, ask);
    if (got > 0) {
      data.insert(data.end(), block.begin(), block.begin() + got);
      FireDelivery(ADMDataChannelDelegate::kDidReadDataBlock,
                   &ADMDataChannelDelegate::DataChannelDidReadDataBlock,
                   NSData(block.begin(), block.begin() + got));
    }
    // Empty reads without an error go round again until the deadline. A bounded read that has just
    // got its last byte is complete and does not time out.
    if (status == kSINoError && SecondsLeft(deadline) <= 0 &&
        (!bounded || data.size() < static_cast<std::size_t>(count))) {
      status = kSITimeout;
    }
  }
  // What came before a failure or a "stop" is still delivered, ahead of any error.
  if (!data.empty()) {
    FireDelivery(ADMDataChannelDelegate::kDidFinishReadData,
                 &ADMDataChannelDelegate::DataChannelDidFinishReadData, data);
  }
  // An unbounded read has no other natural end than its deadline, so a time-out is an error only
  // for a bounded one.
  if (status != kSINoError && !(status == kSITimeout && !bounded)) {
    ZMFLog("errors", "DataChannel: can't perform asyncronous data reading from <%@> on <%@>",
           Name(), UriText());
    SetError(4);
    FireError(ErrorWithCode(4));
  }
  FinishOperation();
}

void ADMQVADataChannel::RunScheduledWrite(const NSData& data, double timeout) {
  const auto deadline = DeadlineAfter(timeout);
  std::weak_ptr<ADMQVADataChannel> weak =
      std::static_pointer_cast<ADMQVADataChannel>(shared_from_this());
  // One watch for the whole write: at its deadline a write still running
  // is ended by closing the connection.
  auto watch = NSTimer::TimerWithTimeInterval(timeout, [weak](NSTimer&) {
    if (auto channel = weak.lock()) channel->CheckTimeout();
  });
  // Without a run loop there is no watch, and only the seconds passed to each write limit the
  // operation.
  if (auto runLoop = RunLoop()) {
    for (const std::string& mode : RunLoopModes()) runLoop->AddTimer(*watch, mode);
  }
  SIStatus status = kSINoError;
  std::size_t done = 0;
  while (status == kSINoError && done < data.size() && fContinue.load()) {
    // One packet at a time, so that each can be reported and a "stop" from the delegate can take
    // effect between two.
    const std::uint32_t ask = static_cast<std::uint32_t>(
        std::min<std::size_t>(data.size() - done, fMaxWritePacketSize.load()));
    std::uint32_t written = 0;
    status =
        SIConnectionWrite(fConnection, data.data() + done, ask, SecondsLeft(deadline), &written);
    written = std::min(written, ask);
    if (status == kSINoError && written == 0) status = kSITimeout;
    if (written > 0) {
      FireDelivery(ADMDataChannelDelegate::kDidWriteDataBlock,
                   &ADMDataChannelDelegate::DataChannelDidWriteDataBlock,
                   NSData(data.begin() + done, data.begin() + done + written));
      done += written;
    }
  }
  // Ended while the state is still "writing". Left running, the watch could close the connection
  // under a later write, since CheckTimeout looks at the state and not at which write it belongs
  // to.
  watch->Invalidate();
  if (done > 0) {
    FireDelivery(ADMDataChannelDelegate::kDidFinishWriteData,
                 &ADMDataChannelDelegate::DataChannelDidFinishWriteData, data);
  }
  if (status != kSINoError) {
    ZMFLog("errors", "DataChannel: can't perform asyncronous data writing to <%@> on <%@>", Name(),
           UriText());
    SetError(5);
    FireError(ErrorWithCode(5));
  }
  FinishOperation();
}

void ADMQVADataChannel::CheckTimeout() {
  std::lock_guard<NSRecursiveLock> hold(fLock);
  // Runs on the run loop's thread while the writing thread may be inside SIConnectionWrite. That
  // thread does not take fLock for its writes, so the close can get through to it. Once the write
  // has finished, the state is no longer "writing" and nothing is closed.
  if (fState.load() == kStateWriting && fConnection != nullptr) SIConnectionClose(fConnection);
}
