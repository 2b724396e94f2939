#pragma once
// Turns one model file into attribute nodes (used by the manager).

#include "platform/orvutils/attributes/AAttribute.h"
#include "platform/orvutils/attributes/ASundraAttribLoadPolicy.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace com_orv_cups_tessel1_util_1_0 {

class AAttributeLoader {
 public:
  // Limits on what a model file may hold.
  static constexpr std::size_t kMaxFileSize = 16u << 20;
  static constexpr int kMaxDepth = 64;
  // Nodes: elements, and the text runs beside child elements.
  static constexpr std::size_t kMaxNodes = 1000000;

  AAttributeLoader(const AAttributeMgr* manager, std::uint32_t fileIndex, std::string fileName,
                   const ASundraAttribLoadPolicy* policy, bool debug,
                   std::size_t maxNodes = kMaxNodes);

  // The top-level nodes of the file (the children of its <orv-attributes>
  // element), or AOrvBadParameterException "Malformed model file ...".
  std::vector<std::unique_ptr<AAttribute>> Parse(const char* data, std::size_t size);

  // Decodes the escapes of a byte value: \\ \n \r \t \f \e \0 and \xHH.
  // False (with the reason) on an unknown escape or a bad hex pair.
  static bool DecodeBytes(const std::string& text, std::vector<unsigned char>& out,
                          std::string& reason);

 private:
  friend struct AAttributeLoaderImpl;

  const AAttributeMgr* fManager;
  std::uint32_t fFileIndex;
  std::string fFileName;
  const ASundraAttribLoadPolicy* fPolicy;
  bool fDebug;
  std::size_t fMaxNodes;
};

}  // namespace com_orv_cups_tessel1_util_1_0
