#pragma once
// The bed these rows need that the scan test beds do not hold, drawn here
// into the scan test beds' picture: a halftone screen.

#include "tests/support/scan/ScanPicture.h"

namespace scanwise_stages {

// A halftone screen: black round dots on white on a square grid of
// `period` pixels, each dot's area half its cell, `inches` square at `dpi`.
orv_scan_images::Picture HalftoneBed(double inches, double dpi, int period);

}  // namespace scanwise_stages
