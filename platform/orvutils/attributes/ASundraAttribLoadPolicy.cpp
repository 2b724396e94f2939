/*
 * Decides by code base whether an element is loaded, and passes the question about the running
 * system on to the node.
 */
#include "platform/orvutils/attributes/ASundraAttribLoadPolicy.h"

#include "platform/orvutils/attributes/AAttribute.h"
#include "platform/orvutils/attributes/PrinterInfoDefs.h"

#include <cstdlib>
#include <new>

namespace com_orv_cups_tessel1_util_1_0 {

ASundraAttribLoadPolicy* ASundraAttribLoadPolicy::Create(std::int32_t codeBase, bool debug) {
  return new ASundraAttribLoadPolicy(codeBase, debug);
}

bool ASundraAttribLoadPolicy::AcceptsCodeBases(const char* codeBases) const noexcept {
  // Null means no restriction, whereas an empty list names no code base and so refuses the
  // element.
  return !codeBases || ListsCodeBase(codeBases, fCodeBase);
}

// Compares whole numbers: in "12,2" a search for 2 reads 12, skips the comma and matches 2.
bool ASundraAttribLoadPolicy::ListsCodeBase(const char* codeBases, std::int32_t codeBase) noexcept {
  const char* p = codeBases;
  while (*p) {
    char* end = nullptr;
    const long base = std::strtol(p, &end, 10);
    if (end == p) {
      ++p;  // a separator or a stray character
      continue;
    }
    if (base == codeBase) return true;
    p = end;
  }
  return false;
}

bool ASundraAttribLoadPolicy::IsLoadedForRunningSystem(const AAttribute& node) const {
  return node.IsOSVersionSupported(kCurrentSystemVersion, fCodeBase);
}

}  // namespace com_orv_cups_tessel1_util_1_0
