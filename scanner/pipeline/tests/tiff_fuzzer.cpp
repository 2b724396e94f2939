// Any bytes as a TIFF file in memory: the codec answers with its result
// codes, reads rows only of directories within its limits, and never reads
// or writes outside what it was given.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "scanner/pipeline/TIFFFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto bytes = std::make_shared<std::vector<std::uint8_t>>(data, data + size);
  TIFFFile file(std::make_unique<MemoryFileIO>(bytes), 0x4949);
  cTiffLibrary* codec = file.codec();
  if (codec == nullptr) return 0;
  for (std::int32_t subfile = 0; subfile < 3; ++subfile) {
    if (subfile > 0 && codec->GetSubfile(subfile) != 0) break;
    const cTiffLibrary::Subfile& s = codec->fSubfile;
    std::vector<std::uint8_t> rows(std::size_t(s.bytesPerRow) * 4);
    // The first rows, and a few at once from the second on.
    const std::int32_t length = std::int32_t(std::min<std::uint32_t>(s.imageLength, 8));
    for (std::int32_t row = 0; row < length; ++row) {
      if (!file.readLines(rows.data(), row, 1)) break;
    }
    if (length > 4) file.readLines(rows.data(), 1, 3);
  }
  file.closeFile();
  return 0;
}
