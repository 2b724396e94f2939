// Apple-event messages from any bytes: what decodes encodes to a frame that
// decodes again to the same message.
#include "platform/appleevents/AEInternal.h"
#include "platform/cf/LocalSocket.h"

#include <cstdlib>

using namespace orv::ae;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> body(data, data + size);
  WireMessage message;
  if (!DecodeMessage(body, message)) return 0;
  std::vector<std::uint8_t> frame, again;
  if (!EncodeMessage(message, frame)) std::abort();
  std::vector<std::uint8_t> buffer = frame;
  if (orv::cf::TakeFrame(buffer, kMaxMessageSize, again) != orv::cf::FrameResult::kFrame ||
      !buffer.empty() || again != body)
    std::abort();
  return 0;
}
