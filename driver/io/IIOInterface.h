#pragma once
// A link of the I/O chain: every byte run the driver sends to the printer,
// every read from it and every request for its status string passes through
// a chain of links.  Each link does the work itself or hands it to the link
// behind it; the last link of a usable chain talks to the connection.
//
// Links are reference-counted components (CreatableProtocol).  Sizes are in
// bytes, time-outs in microseconds (0xFFFFFFFF is the longest).  Write and
// read failures are AOrvExceptions carrying a code.

#include "platform/orvutils/AOrvString.h"
#include "platform/orvutils/CreatableProtocol.h"
#include "platform/orvutils/OrvCore.h"

namespace com_orv_cups_tessel1_util_1_0 {
class ABucket;
}  // namespace com_orv_cups_tessel1_util_1_0

class IPenAlignment;

// The command-boundary marker of every byte run.  The command sender writes
// its blocks with kCmdStateNone; renderers mark the parts of a command they
// assemble.  The chain carries it and no link interprets it.
enum CmdState : std::int32_t {
  kCmdStateNone = 0,
  kCmdStateBegin = 1,     // drop the pending command's bytes, then append
  kCmdStateContinue = 2,  // append to the pending command
  kCmdStateEnd = 3,       // append, then hand the pending command on
  kCmdStateWhole = 4,     // the bytes are (or complete) one whole command
};

class IIOInterface : public com_orv_cups_tessel1_util_1_0::CreatableProtocol {
 public:
  // Opens the link and what lies behind it.
  virtual void OpenIO(com_orv_cups_tessel1_util_1_0::ABucket& parameters) = 0;
  // Orderly close.
  virtual void CloseIO() = 0;
  // Pushes held bytes towards the device; `final` at the end of a job.
  virtual void FlushIO(bool final) = 0;
  // Close without further writing.
  virtual void AbortIO() = 0;
  // Writes one byte run.
  virtual void ToDevice(const char* bytes, unsigned long length, CmdState state) = 0;
  // Reads from the device: `length` is the capacity in and the bytes read
  // out; the result is the channel's read result.
  virtual PelvanoError FromDevice(char* buffer, unsigned long* length) = 0;
  // The job is being cancelled; `ioBlocked` when a write cannot complete.
  virtual void OnCancelPrinting(bool ioBlocked) = 0;
  virtual bool IOIsOpen() const = 0;
  // The chain buffers by itself.
  virtual bool HasInternalBuffering() const = 0;
  // The link behind this one (retained; null allowed).
  virtual void SetNextInterface(IIOInterface* next) = 0;
  virtual IIOInterface* GetNextInterface() const = 0;
  // How long one write may take.
  virtual unsigned long GetWriteTimeout() const = 0;
  // Write attempts allowed.
  virtual unsigned long GetWriteTryCount() const = 0;
  virtual unsigned long GetMinIOBufferSize() const = 0;
  // The largest run worth sending at once.
  virtual unsigned long GetMaxIOBufferSize() const = 0;
  // Idle time after which the buffered link sends held bytes.
  virtual unsigned long GetCommunicationTimeout() const = 0;
  // How many bytes of the stream the buffered link keeps back.
  virtual unsigned long GetReservedBufferSize() const = 0;
  // How many held bytes the buffered link sends after each idle time-out.
  virtual unsigned long GetReservedBytesNumberToSendAfterTimeout() const = 0;
  // The device's status (device-ID) string.
  virtual void ReadDeviceStatus(com_orv_cups_tessel1_util_1_0::AOrvString& status) = 0;
  // Pen-alignment values, passed through to the link that can read them.
  virtual void GetPenAlignmentValuesFromPrinter(IPenAlignment* alignment) = 0;

 protected:
  ~IIOInterface() override {}
};
