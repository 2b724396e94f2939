#pragma once
// A command sender over an I/O interface that records every write, for
// tests that check the commands a component sends.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "driver/pdl/PDLCommand/ACommandSender.h"
#include "tests/support/StubIO.h"

namespace orv_test {

// An I/O interface that records each write and cannot say whether it
// buffers, so a command sender over it has no thread and writes each
// command synchronously as one write.
class ARecordingIO : public AStubIO {
 public:
  std::vector<std::string> writes;
  // Called after each write with the number of writes so far.
  std::function<void(std::size_t)> afterWrite;

  void ToDevice(const char* bytes, unsigned long length, CmdState) override {
    writes.emplace_back(bytes, length);
    if (afterWrite) afterWrite(writes.size());
  }
};

// The recording interface and a thread-less command sender over it.
struct ARecordingSender {
  ARecordingSender() { Reset(); }
  ~ARecordingSender() { sender.reset(); }
  // A new interface and sender: nothing recorded, nothing cleared.
  void Reset() {
    sender.reset();
    io = std::make_unique<ARecordingIO>();
    sender = std::make_unique<ACommandSender>(*io);
  }
  std::vector<std::string> Commands() const { return io->writes; }
  std::unique_ptr<ARecordingIO> io;
  std::unique_ptr<ACommandSender> sender;
};

}  // namespace orv_test
