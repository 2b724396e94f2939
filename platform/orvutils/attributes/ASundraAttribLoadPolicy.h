#pragma once
// The load policy of the attribute manager: which parts of the model files
// a load takes, and whether it reports what it does.
//
// Code base: an element may carry code-bases="1 2"; it is loaded (with all
// below it) only when the policy's code base is listed. Elements without
// the attribute are always loaded.
//
// Debug: the policy's flag allows debug output and the load call's flag asks
// for it; a load that has both (or asks with no policy) writes one line per
// file it reads and per element it leaves out to standard error, each
// starting "DEBUG: ". A policy made with the flag set thus stays quiet until
// a load asks (a server whose standard error is its client's channel only
// writes them when told to).
//
// The operating-system version is not checked while loading: a model may be
// asked about other systems than the running one (AAttribute::
// IsOSVersionSupported). IsLoadedForRunningSystem tells a node's answer for
// the running system, kCurrentSystemVersion (see PrinterInfoDefs.h).

#include "platform/orvutils/ACounted.h"

#include <cstdint>

namespace com_orv_cups_tessel1_util_1_0 {

class AAttribute;

class ASundraAttribLoadPolicy : public ACounted<CreatableProtocol> {
 public:
  // A new policy with a retain count of 1 (the caller releases it).
  static ASundraAttribLoadPolicy* Create(std::int32_t codeBase, bool debug);

  std::int32_t GetCodeBase() const noexcept { return fCodeBase; }
  bool IsDebug() const noexcept { return fDebug; }

  // Whether an element listing `codeBases` (the text of its code-bases
  // attribute, blank-separated numbers; null when absent) is loaded.
  bool AcceptsCodeBases(const char* codeBases) const noexcept;
  // Whether the blank-separated list of numbers holds `codeBase`.
  static bool ListsCodeBase(const char* codeBases, std::int32_t codeBase) noexcept;

  // The node's IsOSVersionSupported for kCurrentSystemVersion and this
  // policy's code base.
  bool IsLoadedForRunningSystem(const AAttribute& node) const;

 private:
  ASundraAttribLoadPolicy(std::int32_t codeBase, bool debug) : fCodeBase(codeBase), fDebug(debug) {}
  ~ASundraAttribLoadPolicy() override = default;

  std::int32_t fCodeBase;
  bool fDebug;
};

}  // namespace com_orv_cups_tessel1_util_1_0
