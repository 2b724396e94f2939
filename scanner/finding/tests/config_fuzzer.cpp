// The configuration text from any bytes: reading never fails, never reads
// past the text, and the records it keeps are the section's own.
#include "scanner/finding/CConfigFile.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const char* const kModel = "Z907";
  static const char* const kAdapter = "K4";
  orv::finding::cDataCollab table;
  table.CoPutPointer(68, kModel);
  table.CoPutPointer(69, kAdapter);
  const std::string text(reinterpret_cast<const char*>(data), size);
  orv::finding::CConfigFile config;
  config.ReadConfigText(text);
  // Records are kept only inside a section for these models.
  const bool any = !config.fillAreas().empty() || !config.templateIds().empty() ||
                   !config.templateLayouts().empty() || config.gamma().gammaValid != 0;
  if (any && !config.configApplied()) std::abort();
  if (config.lid().lidText[sizeof config.lid().lidText - 1] != 0) std::abort();
  return 0;
}
