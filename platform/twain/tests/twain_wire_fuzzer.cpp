// The wire codecs from anywhere: what a decoder accepts encodes to a form
// that decodes and encodes again to the same bytes.
#include "platform/twain/TwainWire.h"

#include <cstdlib>
#include <string>

using namespace orv::twain;

namespace {

// Pushes one input through the wire codecs and aborts when an accepted value does not survive
// another round. Refused input is skipped, so each codec gets its own try at the same bytes. Only
// the two encodings are compared, never the input itself.
template <typename T>
void Check(const std::uint8_t* data, std::size_t size) {
  T value{};
  if (!Decode(data, size, value)) return;
  const Bytes first = Encode(value);
  T again{};
  if (!Decode(first.data(), first.size(), again) || Encode(again) != first) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Check<TW_IDENTITY>(data, size);
  Check<TW_CAPABILITY>(data, size);
  Check<TW_EVENT>(data, size);
  Check<TW_PENDINGXFERS>(data, size);
  Check<TW_SETUPMEMXFER>(data, size);
  Check<TW_SETUPFILEXFER>(data, size);
  Check<TW_STATUS>(data, size);
  Check<TW_USERINTERFACE>(data, size);
  Check<TW_IMAGEINFO>(data, size);
  Check<TW_IMAGELAYOUT>(data, size);
  Check<TW_IMAGEMEMXFER>(data, size);
  Check<TW_PALETTE8>(data, size);
  TW_SETUPFILEXFER2 setup{};
  std::string name;
  if (Decode(data, size, setup, name)) {
    // Empty Bytes would mean that the encoder refuses a name the decoder has just accepted.
    const Bytes first = Encode(setup, name);
    std::string again;
    if (first.empty() || !Decode(first.data(), first.size(), setup, again) || again != name)
      std::abort();
  }
  TwainEventRec record{};
  if (DecodeRecord(data, size, record)) {
    const RecordBytes bytes = EncodeRecord(record);
    if (!DecodeRecord(bytes.data(), bytes.size(), record) || EncodeRecord(record) != bytes)
      std::abort();
    if (ClientName(record.Source).size() > sizeof record.Source.ProductName) std::abort();
  }
  TW_UINT32 group = 0;
  if (DecodeXferGroup(data, size, group) && EncodeXferGroup(group).size() != kXferGroupWireSize)
    std::abort();
  // The size test protects the two-byte read. The bytes form a little-endian number, so 0x10, 0x27
  // gives 10000. The result is dropped.
  PayloadLength(size, size > 4 ? data[0] | data[1] << 8 : 0);
  return 0;
}
