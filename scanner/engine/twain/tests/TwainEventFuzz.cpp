// A record and its data as a data source may send them, through the
// handler's reading and the session, on an engine double without a scan:
// every record is answered (a failure with nothing handed back), the answer
// never beyond the item's bound.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/twain/TwainWire.h"
#include "scanner/engine/twain/TwainHandler.h"
#include "scanner/engine/twain/tests/TwainHarness.h"

namespace {

// A private folder for the image file, removed when the process ends.
struct Folder {
  Folder() {
    char pattern[] = "/tmp/orv-twain-fuzz.XXXXXX";
    const char* made = ::mkdtemp(pattern);
    path = made != nullptr ? made : "/nonexistent";
  }
  ~Folder() {
    ::unlink((path + "/.TwainImage").c_str());
    ::rmdir(path.c_str());
  }
  std::string path;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Folder folder;
  static twain_test::FakeTwainEngine engine;
  static TwainEventHandler handler(
      []() -> TwainEngine& { return engine; },
      TwainFolders{folder.path + "/.TwainImage", folder.path + "/RawFile.raw"},
      [](std::int32_t) { return true; });
  if (size < orv::twain::kRecordSize) return 0;
  TwainReply reply;
  if (!handler.Handle(data, orv::twain::kRecordSize, data + orv::twain::kRecordSize,
                      size - orv::twain::kRecordSize, &reply)) {
    __builtin_trap();
  }
  orv::twain::TwainEventRec rec{};
  if (!orv::twain::DecodeRecord(reply.record.data(), reply.record.size(), rec)) __builtin_trap();
  if (reply.data.size() > orv::twain::kMaxPayload) __builtin_trap();
  if (rec.Result == TWRC_FAILURE && (rec.sizeofpData != 0 || !reply.data.empty())) __builtin_trap();
  return 0;
}
