// The USB chain end writing 4096-byte runs into a pipe that a thread
// drains at once, beside plain write(2) of the same runs into the same
// kind of pipe (the reference).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "driver/io/ABasicIO.h"
#include "driver/io/ACRIOInterface.h"
#include "driver/io/IIOConnection.h"
#include "platform/orvutils/ABucket.h"

namespace {

using com_orv_cups_tessel1_util_1_0::ABucket;
using com_orv_cups_tessel1_util_1_0::AOrvString;

// Compares the cost of sending data through the driver's USB chain with that of bare write calls.
// Both benchmarks create their own drained pipe, push 256 runs per iteration and report bytes over
// wall time. The chain receives the pipe's write end through a bucket at OpenIO, and must be
// closed before the pipe is destroyed.
constexpr std::size_t kRun = 4096;
constexpr int kRunsPerIteration = 256;  // 1 MiB

// A pipe whose reader drains everything at once.
class DrainedPipe {
 public:
  DrainedPipe() {
    if (::pipe2(fFds, O_CLOEXEC) != 0) std::abort();
    // Started only once the descriptors are valid. The thread captures this, so the object must
    // stay where it is.
    fReader = std::thread([this] {
      char buffer[1 << 16];
      // The loop ends when read returns 0, which needs the write end closed, or on an error.
      while (::read(fFds[0], buffer, sizeof buffer) > 0) {
      }
    });
  }
  // The write end goes first, since joining before that would wait forever on a blocked reader.
  // The read end is closed only when the thread has finished with it.
  ~DrainedPipe() {
    ::close(fFds[1]);
    fReader.join();
    ::close(fFds[0]);
  }
  int WriteEnd() const { return fFds[1]; }

 private:
  int fFds[2];
  std::thread fReader;
};

// The counting methods return a fixed 1 because the object lives on the stack and is never freed
// through them.
class ANoConnection : public IIOConnection {
 public:
  std::int32_t Retain() override { return 1; }
  std::int32_t Release() override { return 1; }
  std::int32_t GetRetainCount() const override { return 1; }
  void InitializeForJob(ABucket&, const AOrvString&, IStatusInterpreter*) override {}
  void OpenIO(ABucket&) override {}
  void CloseIO(ABucket&) override {}
  IIOInterface* GetIOInterface() override { return nullptr; }
  const IConnectionInfo* GetConnectionInfo() const override { return nullptr; }
  AOrvString GetIOInterfaceXMLFactoryKey() const override { return {}; }
  com_orv_cups_tessel1_util_1_0::ABundle GetDriverBundle() const override { return {}; }
  AOrvString GetPrinterModel() const override { return {}; }
  AOrvString GetPrinterURIString() const override { return {}; }
  CFDictionaryRef GetPrinterAddressDictionary() const override { return nullptr; }
};

void BM_USBChainIntoPipe(benchmark::State& state) {
  ::signal(SIGPIPE, SIG_IGN);
  DrainedPipe pipe;
  ANoConnection connection;
  ABasicIO basicIO(new ABasicIOImpl(ABucket()));
  IIOInterface* chain = ACRIOInterface::Create(AOrvString("AIOThreadedUSBInterfaceFactory"),
                                               connection, basicIO, nullptr);
  ABucket bucket;
  bucket.Set(kIOStdOutFdKey, pipe.WriteEnd());
  chain->OpenIO(bucket);
  std::string run(kRun, 'r');
  for (auto _ : state) {
    for (int i = 0; i < kRunsPerIteration; ++i) chain->ToDevice(run.data(), kRun, kCmdStateNone);
  }
  // Closing falls outside the measured loop.
  chain->CloseIO();
  chain->Release();
  state.SetBytesProcessed(state.iterations() * kRunsPerIteration * kRun);
}
BENCHMARK(BM_USBChainIntoPipe)->UseRealTime();

void BM_PlainWriteIntoPipe(benchmark::State& state) {
  DrainedPipe pipe;
  std::string run(kRun, 'r');
  for (auto _ : state) {
    for (int i = 0; i < kRunsPerIteration; ++i) {
      std::size_t done = 0;
      // A pipe may accept fewer bytes than offered: after 1000 of 4096, the next call offers the
      // other 3096.
      while (done < kRun) {
        ssize_t n = ::write(pipe.WriteEnd(), run.data() + done, kRun - done);
        if (n > 0) done += static_cast<std::size_t>(n);
      }
    }
  }
  state.SetBytesProcessed(state.iterations() * kRunsPerIteration * kRun);
}
// Wall time is used because the reader thread works alongside the measured one.
BENCHMARK(BM_PlainWriteIntoPipe)->Name("BM_USBChainIntoPipe_reference")->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
