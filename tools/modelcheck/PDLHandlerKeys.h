#pragma once
// The command keys the PCL servers handle, as the model check needs them:
// for each key, how many parameters its handler fills into the key's own
// template (kPCLNoOwnTemplate, kPCLUnknownParameters), from the servers'
// own table (driver/pdl/PDLServer/PCLCommandKeys.h).

#include <map>
#include <string>

#include "driver/pdl/PDLServer/PCLCommandKeys.h"

namespace orv_modelcheck {

// The keys of the server class `className` with their parameter counts;
// null for a class the check does not know.
const std::map<std::string, int>* PDLHandlerKeys(const std::string& className);

// The fixed key lists the TVX row renderer sends at the end of a job: the
// blank back side of an odd duplex job, and the job end.
inline constexpr const char* kBlankBackSideKeys[] = {"pdl-media-source-preload",
                                                     "pdl-color-on-page", "pdl-form-feed"};
inline constexpr const char* kJobEndKeys[] = {"pdl-form-feed-banner", "pdl-reset", "pdl-end-job"};

// The sub-key a paper source code name selects in "pdl-media-source" and
// the key appended after it (empty when none).
struct ASourceKeys {
  const char* subKey;
  const char* appended;
};
ASourceKeys SourceKeys(const std::string& sourceName);

}  // namespace orv_modelcheck
