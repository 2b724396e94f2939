#pragma once
// Committing one element (record, constraint, UI or group) to the sink:
// the element is checked, then rendered; it reaches the write stream only
// when neither the check nor the rendering raised an error (a line over 255
// bytes, for instance).  Warnings never stop it.  The caller fails its run
// when Commit answers false.

#include "driver/ppd/model/AStreamWarningsProxy.h"
#include "platform/orvutils/AOrvString.h"

namespace PPD {

template <class Element>
bool Commit(AStreamWarningsProxy& sink, const Element& element) {
  unsigned long before = sink.GetErrorCount();
  element.CheckIfValid(sink);
  if (sink.GetErrorCount() != before) {
    return false;
  }
  sink.BeginCapture();
  try {
    element.Write(sink, com_orv_cups_tessel1_util_1_0::AOrvString());
  } catch (...) {
    sink.EndCapture(false);
    throw;
  }
  bool clean = sink.GetErrorCount() == before;
  sink.EndCapture(clean);
  return clean && sink.GetErrorCount() == before;
}

}  // namespace PPD
