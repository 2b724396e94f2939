#pragma once
// The data channel over the services interface's connections
// (platform/servicesinterface).  The connection is made on the first open
// and kept for later ones; the channel's recursive lock guards it and the
// state and is only tried (a second thread gets error 1 at once), never
// held across a read or write.  A scheduled operation runs on a detached
// thread that holds the channel, so nothing is freed under it; a close
// from another thread wakes its blocked call.  Delegate calls of scheduled
// operations come through 0.0001 s timers in every mode of the channel's
// run loop, in order; a block's or finish's answer false stops the
// operation before its next block.

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "devicemodel/channels/ADMDataChannel.h"
#include "platform/foundation/NSLock.h"
#include "platform/foundation/NSObject.h"
#include "platform/servicesinterface/OrvServicesInterface.h"

class ADMQVADataChannel final : public NSObject, public ADMDataChannel {
 public:
  // Null when the provider finds no device for the record.
  static std::shared_ptr<ADMQVADataChannel> ChannelWithServiceInfo(
      std::shared_ptr<ADMServiceInfo> info, const std::optional<std::string>& name);
  // Takes the device (released with the channel); null for no device.
  static std::shared_ptr<ADMQVADataChannel> ChannelWithDevice(
      SIDevice device, const std::optional<std::string>& name);

  struct Private {};
  ADMQVADataChannel(Private, SIDevice device, std::optional<std::string> name);
  ~ADMQVADataChannel() override;
  std::string ClassName() const override { return "ADMQVADataChannel"; }

  bool Open() override;
  void Close() override;
  bool IsOpened() override;
  int ReadData(NSData& data, int bytesToRead, double timeout) override;
  int ReadData(NSData& data, double timeout) override;
  int WriteData(const NSData& data) override;
  std::string Name() const override;
  std::shared_ptr<ADMServiceInfo> ServiceInfo() const override { return fServiceInfo; }
  std::optional<PlistValue::Dictionary> LastError() const override;
  int State() const override { return fState.load(); }
  void ScheduleInRunLoop(const std::shared_ptr<NSRunLoop>& runLoop,
                         const std::string& mode) override;
  void RemoveFromRunLoop(const std::shared_ptr<NSRunLoop>& runLoop,
                         const std::string& mode) override;
  std::shared_ptr<ADMDataChannelDelegate> Delegate() const override;
  void SetDelegate(std::weak_ptr<ADMDataChannelDelegate> delegate) override;
  void ScheduleReadData(int bytesToRead, double timeout) override;
  void ScheduleReadData(double timeout) override;
  void ScheduleWriteData(NSData data, double timeout) override;

  void Invalidate() { Close(); }
  bool IsAvailable() { return IsOpened(); }
  bool TryLock() { return fLock.TryLock(); }
  void Unlock() { fLock.Unlock(); }
  SIConnection Connection() const { return fConnection; }
  // Block sizes of the last open, at least 1.
  std::uint32_t MaxReadPacketSize() const { return fMaxReadPacketSize.load(); }
  std::uint32_t MaxWritePacketSize() const { return fMaxWritePacketSize.load(); }
  std::shared_ptr<NSRunLoop> RunLoop() const;
  std::set<std::string> RunLoopModes() const;

 private:
  using Delivery = bool (ADMDataChannelDelegate::*)(ADMDataChannel&, const NSData&);

  bool ConnectToDevice();
  // Whether the channel is idle and free; when it is, it enters `state`
  // (1 reading, 2 writing) at once, so two threads never both start.
  bool BeginOperation(int state);
  void FinishOperation();
  void SetError(int code);
  void ClearError();
  void ReportError(const PlistValue::Dictionary& error);
  void SetRunLoop(std::shared_ptr<NSRunLoop> runLoop, std::set<std::string> modes);
  std::string UriText() const;

  int ReadToBuffer(std::uint8_t* buffer, int count, double timeout, SIStatus* status);
  int WriteFromBuffer(const std::uint8_t* bytes, std::size_t count, double timeout,
                      SIStatus* status);
  void RunScheduledRead(int count, double timeout);
  void RunScheduledWrite(const NSData& data, double timeout);
  void CheckTimeout();

  // Delegate delivery on the run loop (scheduled operations) and at once
  // (synchronous ones).
  void FireTimer(std::function<void(ADMQVADataChannel&)> call);
  void FireDelivery(std::uint32_t flag, Delivery method, NSData data);
  void FireError(PlistValue::Dictionary error);
  void CallDelegate(std::uint32_t flag, Delivery method, const NSData& data);

  SIConnection fConnection = nullptr;
  SIDevice fDevice;
  std::atomic<std::uint32_t> fMaxReadPacketSize{1}, fMaxWritePacketSize{1};
  std::shared_ptr<ADMServiceInfo> fServiceInfo;
  std::optional<std::string> fName;
  std::atomic<int> fState{0};
  std::atomic<bool> fContinue{true};
  std::shared_ptr<NSPort> fNotificationPort;
  NSRecursiveLock fLock;

  mutable std::mutex fFieldsLock;  // what follows
  std::weak_ptr<ADMDataChannelDelegate> fDelegate;
  std::uint32_t fFlags = 0;
  std::shared_ptr<NSRunLoop> fRunLoop;
  std::set<std::string> fModes;
  std::optional<PlistValue::Dictionary> fLastError;
};
