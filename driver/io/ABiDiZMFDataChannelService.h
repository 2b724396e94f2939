#pragma once
// The two-way channel straight to the device through the device-model
// accessor (the tool modes; a job writes through the CUPS back end).  The
// engine is made on first use ("Failed to retrieve DataChannelEngine" when
// it cannot be) and kept until destruction.  Writes pass the caller's bytes
// without copying; a short write raises AOrvException -9783 "Failed to
// write data to device!!!".  Reads wait at most 0.1 s: nothing gives 0
// bytes; a closed channel raises -9782 "Connection is not opened or
// unexpectedly closed..." and a failed read -9782 "Failed to read data from
// device...".  Every call holds the channel's (recursive) mutex.

#include <memory>
#include <mutex>

#include "driver/io/AZMFService.h"
#include "driver/io/IDataChannelService.h"

class ABiDiZMFDataChannelService : public IDataChannelService {
 public:
  ABiDiZMFDataChannelService(const com_orv_cups_tessel1_util_1_0::AOrvString& deviceURI,
                             const com_orv_cups_tessel1_util_1_0::ABundle& driverBundle);
  ~ABiDiZMFDataChannelService() override;

  void Open() override;
  bool IsOpened() const override;
  void Close() override;
  void Write(const char* bytes, unsigned long length) override;
  void Read(char* buffer, unsigned long* length) override;

 private:
  com_orv_cups_tessel1_util_1_0::DMEngineRef GetEngine() const;

  mutable std::recursive_mutex fMutex;
  mutable com_orv_cups_tessel1_util_1_0::DMEngineRef fEngine = nullptr;
  std::unique_ptr<AZMFService> fService;
};
