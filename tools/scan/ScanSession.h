#pragma once
// One orv-scan run through the engine, as the user interface drives it:
// an event sink, the engine's start-up, the preview run by idle ticks, the
// selection, resolution and image type, and the saves.

#include <atomic>
#include <cstdio>

#include "tools/scan/ScanOptions.h"

namespace orv::scantool {

// The photo studio application's preferences domain, whose "JPEGQuality"
// the scanning application takes as its initial JPEG quality.
inline constexpr char kPhotoStudioDomain[] = "com.orv.Lumetta.Studio";

// Runs `options` on the one engine and releases it on every path; reports
// on `out`, faults on `err`. A set `interrupted` cancels the pass running
// (the sink answers the engine's next progress or picture callback with
// 1) and the pages not begun. The exit status: 0 done, 1 an engine error
// (its code and name on `err`) or a save that failed.
int RunScan(const ScanOptions& options, const std::atomic<bool>& interrupted, std::FILE* out,
            std::FILE* err);

}  // namespace orv::scantool
