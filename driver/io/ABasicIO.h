#pragma once
// The basic I/O facade: where the link chain ends and bytes leave the
// driver.  Opening reads the parameter bucket (IOKeys.h) and sets up the
// data channel, an optional dump channel that receives a copy of exactly
// the bytes the device got, and the device-ID service.
//
// Data channel: kIOTypeBiDi asks for the two-way CUPS channel (reads the
// back channel) and, when the process has no back-channel read, the
// two-way device-model channel of the URI; otherwise, or when both fail,
// the write-only CUPS channel on the descriptor, and the bucket's
// "IOTypeKey" then says kIOTypeUni.  The descriptor is never closed here.
// Opening the data channel is tried (IOTimeout / 1 s, rounded up) x 10
// times, 0.1 s apart; it stops early when the I/O cancel token is set;
// then AOrvInternalException "Failed to open connection with device!".
//
// Errors: without a data channel, writes and reads raise
// AOrvInternalException "EXCEPTION. I/O operation isn't allowed."; a
// device-ID query without a service raises AOrvException -9786 "No
// DeviceIDService was created for this connection type"; GetAttribute
// knows only "USBIOMGetDeviceID" (otherwise AOrvInternalException "Invalid
// name passed to ABasicIOImpl::GetAttribute method.").  An ABasicIO without
// an implementation raises AOrvNotReadyException "fImpl is NULL in
// ABasicIO::GetImpl".
//
// Copies: a copy has a new implementation that carries only the driver
// bundle; it gets its channels when it is opened.
//
// Threads: the mutex guards the device-ID service (creation, queries,
// deletion on close and cancel); the channels lock themselves.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "driver/io/AZMFService.h"
#include "driver/io/IDataChannelService.h"
#include "driver/io/IOKeys.h"
#include "platform/orvutils/ABucket.h"
#include "platform/orvutils/ABundle.h"
#include "platform/orvutils/AOrvString.h"

class ABasicIOImpl {
 public:
  explicit ABasicIOImpl(const com_orv_cups_tessel1_util_1_0::ABucket& parameters);
  ~ABasicIOImpl();
  ABasicIOImpl(const ABasicIOImpl&) = delete;
  ABasicIOImpl& operator=(const ABasicIOImpl&) = delete;

  void Open(com_orv_cups_tessel1_util_1_0::ABucket& parameters);
  void Close();
  void Flush() {}
  void Abort() { Close(); }
  // The bytes that reached the device (fewer when the channel was
  // cancelled during the write).
  unsigned long WriteToDevice(const char* bytes, unsigned long length);
  void ReadFromDevice(char* buffer, unsigned long* length);
  void GetStatus(com_orv_cups_tessel1_util_1_0::AOrvString& deviceID);
  void GetAttribute(const char* name, com_orv_cups_tessel1_util_1_0::AOrvString& value);
  void OnCancelPrinting(bool ioBlocked);
  bool IsOpened() const { return fDataChannel && fDataChannel->IsOpened(); }

  const com_orv_cups_tessel1_util_1_0::ABundle& GetDriverBundle() const { return fBundle; }
  void SetDriverBundle(const com_orv_cups_tessel1_util_1_0::ABundle& bundle) { fBundle = bundle; }

  // Seams of the tests: the sleep between open attempts, and a data
  // channel to use instead of choosing one.
  void SetSleepForTesting(std::function<void(std::uint64_t)> sleep) { fSleep = std::move(sleep); }
  void SetDataChannelForTesting(std::unique_ptr<IDataChannelService> channel) {
    fDataChannel = std::move(channel);
  }
  bool HasDeviceIDService() const;
  bool HasDumpChannel() const { return fDumpChannel != nullptr; }

 private:
  void ChooseDataChannel(com_orv_cups_tessel1_util_1_0::ABucket& parameters);
  void OpenDataChannel(const com_orv_cups_tessel1_util_1_0::ABucket& parameters);

  mutable std::recursive_mutex fMutex;
  com_orv_cups_tessel1_util_1_0::ABundle fBundle;
  std::unique_ptr<ADeviceIDService> fDeviceIDService;
  std::unique_ptr<IDataChannelService> fDataChannel;
  std::unique_ptr<IDataChannelService> fDumpChannel;
  std::function<void(std::uint64_t)> fSleep;
};

class ABasicIO {
 public:
  ABasicIO() = default;
  // Takes over `impl`.
  explicit ABasicIO(ABasicIOImpl* impl) : fImpl(impl) {}
  ABasicIO(const ABasicIO& other);
  ABasicIO& operator=(const ABasicIO& other);
  ~ABasicIO();
  void swap(ABasicIO& other) noexcept { fImpl.swap(other.fImpl); }

  void Open(com_orv_cups_tessel1_util_1_0::ABucket& parameters) { GetImpl().Open(parameters); }
  void Close() { GetImpl().Close(); }
  void Flush() { GetImpl().Flush(); }
  void Abort() { GetImpl().Abort(); }
  void WriteToDevice(const char* bytes, unsigned long length) {
    GetImpl().WriteToDevice(bytes, length);
  }
  void ReadFromDevice(char* buffer, unsigned long* length) {
    GetImpl().ReadFromDevice(buffer, length);
  }
  void GetStatus(com_orv_cups_tessel1_util_1_0::AOrvString& deviceID) {
    GetImpl().GetStatus(deviceID);
  }
  void GetAttribute(const char* name, com_orv_cups_tessel1_util_1_0::AOrvString& value) {
    GetImpl().GetAttribute(name, value);
  }
  void OnCancelPrinting(bool ioBlocked) { GetImpl().OnCancelPrinting(ioBlocked); }
  const com_orv_cups_tessel1_util_1_0::ABundle& GetDriverBundle() const {
    return GetImpl().GetDriverBundle();
  }
  void SetDriverBundle(const com_orv_cups_tessel1_util_1_0::ABundle& bundle) {
    GetImpl().SetDriverBundle(bundle);
  }

  ABasicIOImpl& GetImpl() const;

 private:
  std::unique_ptr<ABasicIOImpl> fImpl;
};
