// Feeds arbitrary bytes to the model-file loader and walks what it accepts.
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/attributes/IAttributeMgr.h"
#include "platform/orvutils/attributes/PrinterInfoDefs.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace com_orv_cups_tessel1_util_1_0;

namespace {

// Depth 0 is the root, so nodes at depths 0 to 80 are read and deeper ones skipped, which bounds
// the recursion.
void Walk(const IAttributeMgr& mgr, const AAttribute& node, int depth) {
  AOrvString text = node.GetValueText(true);
  try {
    // An unresolved keyword is a normal outcome for random text; an exception of another type
    // escapes and ends the run.
    mgr.ResolveString(text);
  } catch (const AOrvNotFoundException&) {
  }
  node.GetValue(false);
  if (node.IsMatrix()) {
    std::vector<AMatrixElement> cells;
    node.GetMatrixElements(cells);
  }
  for (const AAttribute* child : node.GetChildrenByOrder(false))
    if (depth < 80) Walk(mgr, *child, depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  IAttributeMgr* mgr = AAttributeMgrFactory::Create();
  try {
    // Refused input is normal too. The walk below runs either way, so the root must stay readable
    // after a failed load.
    mgr->LoadBuffer("fuzz.xml", data, size, nullptr);
  } catch (const AOrvBadParameterException&) {
  }
  mgr->SetKeyword(kRegionKeyword, "US");
  Walk(*mgr, *mgr->GetRootAttribute(), 0);
  mgr->Release();
  return 0;
}
