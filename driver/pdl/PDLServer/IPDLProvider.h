#pragma once
// The command-sequence provider: the ordered command keys a renderer emits
// at a fixed point of the job ("begin-job initial-reset", "begin-page" ...),
// read from the printer model.  The printer model object owns its provider
// (IPrinterInformation::GetPDLProvider) and deletes it; renderers borrow it
// from the job's main thread.
//
// The model does not link this layer: it builds its provider through the
// creation hook below, which the layer's implementation sets at static
// initialisation.  Without a hook linked the model answers that the
// provider is not available.

#include <atomic>

#include "platform/orvutils/AArray.h"
#include "platform/orvutils/AOrvString.h"

namespace com_orv_cups_tessel1_util_1_0 {
class AAttribute;
}  // namespace com_orv_cups_tessel1_util_1_0

class IPDLProvider {
 public:
  virtual ~IPDLProvider() = default;
  // Appends to `out`, in document order, the command keys of the sequence
  // `key` (a path of blank-separated names below the model's printer
  // commands); `out` is not emptied first.  A sequence the model lacks
  // throws the attribute tree's AOrvNotFoundException.
  virtual void GetCommandSequenceForKey(const com_orv_cups_tessel1_util_1_0::AOrvString& key,
                                        com_orv_cups_tessel1_util_1_0::AArray& out) const = 0;
};

// Makes a new provider over the model's root node (which outlives it); the
// caller owns the result.
using PDLProviderCreator = IPDLProvider* (*)(const com_orv_cups_tessel1_util_1_0::AAttribute& root);

inline std::atomic<PDLProviderCreator>& PDLProviderCreatorSlot() {
  static std::atomic<PDLProviderCreator> slot{nullptr};
  return slot;
}

// Set by the layer's implementation at static initialisation.
inline void SetPDLProviderCreator(PDLProviderCreator creator) {
  PDLProviderCreatorSlot().store(creator);
}

// Null when no implementation is linked.
inline PDLProviderCreator GetPDLProviderCreator() { return PDLProviderCreatorSlot().load(); }
