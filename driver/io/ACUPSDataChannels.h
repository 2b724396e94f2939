#pragma once
// The channels onto the CUPS back end.
//
// AUniCUPSDataChannelService writes onto a descriptor (normally standard
// output, the pipe to the back end; or the dump file), in non-blocking mode
// and waiting in poll, so a write blocked on a full pipe can be given up at
// once from another thread: Close (the cancel) closes the write end of a
// control pipe, which wakes the writer; the writer drops its remaining
// bytes and returns.  A closed channel writes nothing and returns at once.
// The channel never closes its descriptor.
//
// Write failures raise AOrvException -9783 "ABasicIOImpl::WriteTo - unable
// to write data": a failed write (a lost reader, EPIPE or ECONNRESET
// included) and a failed wait (EINTR and EAGAIN are retried).  Short writes
// continue with the rest.  Without a descriptor (-1) a write raises
// AOrvInternalException "Write to device operation is not allowed.".
//
// ABiDiCUPSDataChannelService adds reads of the CUPS back channel through
// "cupsBackChannelRead", looked up in the process at construction (not
// found: AOrvInternalException "cupsBackChannelRead is not found").  A read
// waits at most 0.01 s; nothing to read gives 0 bytes.
//
// Threads: one writer at a time (the channel's mutex); Close and IsOpened
// may run on any thread (the control-pipe descriptors are atomic).

#include <sys/types.h>

#include <atomic>
#include <mutex>

#include "driver/io/IDataChannelService.h"

class AUniCUPSDataChannelService : public IDataChannelService {
 public:
  explicit AUniCUPSDataChannelService(int outputFd);
  ~AUniCUPSDataChannelService() override;
  AUniCUPSDataChannelService(const AUniCUPSDataChannelService&) = delete;
  AUniCUPSDataChannelService& operator=(const AUniCUPSDataChannelService&) = delete;

  void Open() override;
  bool IsOpened() const override;
  void Close() override;
  void Write(const char* bytes, unsigned long length) override;
  unsigned long WriteCounted(const char* bytes, unsigned long length) override;
  void Read(char* buffer, unsigned long* length) override;

  // The cancel: the same as Close.
  void DeliverCancelSignal() { Close(); }

 protected:
  int GetOutputFd() const { return fOutputFd; }

 private:
  const int fOutputFd;
  std::mutex fMutex;
  std::atomic<int> fControlRead{-1};
  std::atomic<int> fControlWrite{-1};
};

class ABiDiCUPSDataChannelService : public AUniCUPSDataChannelService {
 public:
  using BackChannelRead = ssize_t (*)(char* buffer, size_t bytes, double timeout);

  explicit ABiDiCUPSDataChannelService(int outputFd);
  // The same with the back-channel read given (null: not found).
  ABiDiCUPSDataChannelService(int outputFd, BackChannelRead read);

  void Read(char* buffer, unsigned long* length) override;

  // How the channels look "cupsBackChannelRead" up; tests replace it (null
  // restores the look-up in the process).
  using Lookup = BackChannelRead (*)();
  static void SetLookupForTesting(Lookup lookup);

 private:
  BackChannelRead fBackChannelRead;
};
