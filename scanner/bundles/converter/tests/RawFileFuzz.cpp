// Arbitrary bytes as a raw scan file, through the header check, the row
// reader and the TIFF writer into memory: a file is refused with its file
// error or written whole; nothing is read or written outside the data.
#include <cstddef>
#include <cstdint>

#include "scanner/bundles/converter/OrvImageConvertor.h"
#include "scanner/bundles/converter/RawFile.h"
#include "scanner/bundles/converter/Streams.h"
#include "scanner/bundles/converter/Writers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  orv::converter::MemorySource source(data, size);
  orv::converter::RawReader reader(source);
  if (reader.Open() != kOrvConvertOK) return 0;
  orv::converter::MemorySink sink;
  const std::int32_t result = orv::converter::WriteTiff(reader, sink);
  // A file whose size agrees with its header is read to its end.
  if (result != kOrvConvertOK || reader.RowsLeft() != 0) __builtin_trap();
  return 0;
}
