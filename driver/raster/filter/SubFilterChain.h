#pragma once
// The job's sub-filter chain: the image-enhancement pre-filter (unless the
// caller skips it, or the bundle has none) and the PDF rasteriser, reading
// the job's document.

#include "driver/process/AFilterChain.h"
#include "driver/process/AJob.h"
#include "platform/orvutils/AOrvString.h"

namespace orv_filter {

// A new chain owned by the caller.  The sub-filters get the job's device
// URI without its user-info.  Without a pre-filter `skipPreFilter`
// is set.  Without a rasteriser: AOrvNotReadyException "Unable to create
// filters chain".
AFilterChain* CreateFilterChain(const AJob& job,
                                const com_orv_cups_tessel1_util_1_0::AOrvString& jobFilePath,
                                bool& skipPreFilter);

}  // namespace orv_filter
