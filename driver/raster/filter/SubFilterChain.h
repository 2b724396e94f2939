#pragma once
// The job's sub-filter chain: the image-enhancement pre-filter (unless the
// caller skips it, or the bundle has none) and the PDF rasteriser, reading
// the job's document.

#include "driver/process/AFilterChain.h"
#include "driver/process/AJob.h"
#include "platform/orvutils/AOrvString.h"

#include <string>

namespace orv_filter {

// A new chain owned by the caller.  The sub-filters get the job's device
// URI without its user-info and, when `tempFolder` is not empty, TMPDIR
// set to it.  Without a pre-filter `skipPreFilter`
// is set.  Without a rasteriser: AOrvNotReadyException "Unable to create
// filters chain".
AFilterChain* CreateFilterChain(const AJob& job,
                                const com_orv_cups_tessel1_util_1_0::AOrvString& jobFilePath,
                                bool& skipPreFilter, const std::string& tempFolder = {});

// A folder of the job's own for the sub-filters' temporary files, made
// (0700) in `parent`: its path.  AOrvInternalException when it cannot be
// made.
std::string MakeTempFolder(const std::string& parent);

// Removes `folder` and everything in it (links are not followed); nothing
// for an empty path.  Never throws.
void RemoveTempFolder(const std::string& folder) noexcept;

}  // namespace orv_filter
