#pragma once
// A named two-way byte channel to one device: synchronous reads and writes
// on the caller's thread, scheduled ones on a thread of their own that
// report to the delegate on the channel's run loop.  Results: the bytes
// moved when there are any, else a status (-1 for a bad argument or a
// channel that would not open).  Errors are dictionaries {kDMErrorCode:
// code}: 1 busy, 2 no connection, 3 would not open, 4 a read failed, 5 a
// write failed, -14 a read timed out, others the services interface's.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "devicemodel/services/ADMServiceInfo.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/PlistValue.h"

class ADMDataChannel;

// The channel's delegate (devicemodel/README.md: implemented methods as
// bits, read once by SetDelegate; held weakly).  The block and finish
// answers say whether the channel's operation goes on.
class ADMDataChannelDelegate {
 public:
  enum : std::uint32_t {
    kDidReadDataBlock = 1u << 0,
    kDidWriteDataBlock = 1u << 1,
    kDidFinishWriteData = 1u << 2,
    kDidFinishReadData = 1u << 3,
    kDidReceiveError = 1u << 4
  };
  virtual ~ADMDataChannelDelegate() = default;
  virtual std::uint32_t ImplementedMethods() const { return 0; }
  virtual bool DataChannelDidReadDataBlock(ADMDataChannel&, const NSData&) { return true; }
  virtual bool DataChannelDidWriteDataBlock(ADMDataChannel&, const NSData&) { return true; }
  virtual bool DataChannelDidFinishReadData(ADMDataChannel&, const NSData&) { return true; }
  virtual bool DataChannelDidFinishWriteData(ADMDataChannel&, const NSData&) { return true; }
  virtual void DataChannelDidReceiveError(ADMDataChannel&, const PlistValue::Dictionary&) {}
};

class ADMDataChannel {
 public:
  virtual ~ADMDataChannel() = default;

  virtual bool Open() = 0;
  virtual void Close() = 0;
  virtual bool IsOpened() = 0;
  // Reads exactly `bytesToRead` bytes (≤ 0: -1, nothing touched) within
  // `timeout` seconds, appended to `data`.
  virtual int ReadData(NSData& data, int bytesToRead, double timeout) = 0;
  // Reads what comes within `timeout` seconds, appended to `data`.
  virtual int ReadData(NSData& data, double timeout) = 0;
  virtual int WriteData(const NSData& data) = 0;

  // "Print" for a channel made without a name.
  virtual std::string Name() const = 0;
  virtual std::shared_ptr<ADMServiceInfo> ServiceInfo() const = 0;
  virtual std::optional<PlistValue::Dictionary> LastError() const = 0;
  // 0 idle, 1 reading, 2 writing.
  virtual int State() const = 0;

  virtual void ScheduleInRunLoop(const std::shared_ptr<NSRunLoop>& runLoop,
                                 const std::string& mode) = 0;
  virtual void RemoveFromRunLoop(const std::shared_ptr<NSRunLoop>& runLoop,
                                 const std::string& mode) = 0;
  virtual std::shared_ptr<ADMDataChannelDelegate> Delegate() const = 0;
  virtual void SetDelegate(std::weak_ptr<ADMDataChannelDelegate> delegate) = 0;

  // Scheduled operations: each ends by one deadline, `timeout` seconds
  // from its start; nothing starts on a busy channel.  The data read or
  // written reaches the delegate.
  virtual void ScheduleReadData(int bytesToRead, double timeout) = 0;
  virtual void ScheduleReadData(double timeout) = 0;
  virtual void ScheduleWriteData(NSData data, double timeout) = 0;
};
