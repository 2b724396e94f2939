// Workflow documents from any bytes: whatever reads as a workflow answers every getter, and
// its document, when XML can hold it, reads back to a document that writes the same XML
// (dates keep whole seconds in XML, so the first reading may differ from the bytes given).
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "actions/runtime/OrvWorkflow.h"

using orv::actions::OrvWorkflow;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<PlistValue> read =
      PlistValue::FromPropertyListData(NSData(data, data + size));
  if (!read || read->AsDictionary() == nullptr) return 0;
  OrvWorkflow workflow(*read->AsDictionary());
  workflow.GetVersion();
  workflow.GetWorkFlowID();
  workflow.GetLocalizedDisplayableName();
  workflow.GetLocalizedDisplayableDescription();
  std::optional<PlistValue::Array> classes;
  workflow.GetClasses(classes);
  workflow.BelongsToClass("Panorama");
  for (std::size_t step = 0; step < workflow.CountOfActionsInWorkflow(); ++step) {
    workflow.GetOrvActionNameForStep(step);
    workflow.GetStatusForStep(step);
    workflow.GetParametersForStep(step);
  }
  if (!workflow.Document()) return 0;
  const std::optional<NSData> xml = PlistValue(*workflow.Document()).PropertyListData();
  // Text XML cannot hold (U+0000, say) is not written: saving such a workflow is the error 3.
  if (!xml) return 0;
  const std::optional<PlistValue> again = PlistValue::FromPropertyListData(*xml);
  if (!again) std::abort();
  if (again->PropertyListData() != xml) std::abort();
  return 0;
}
