#pragma once
// The bed these rows need that the scan test beds do not hold, drawn here
// into the scan test beds' picture: a halftone screen.

#include "tests/support/scan/ScanPicture.h"

namespace scanwise_stages {

// A halftone screen: black round dots on white on a square grid of
// `period` pixels, each dot's area half its cell, `inches` square at `dpi`.
orv_scan_images::Picture HalftoneBed(double inches, double dpi, int period);

// A faded print: a colour photo of the scan test beds filling a bed of
// `width` × `height` inches at `dpi` (16-bit), each pixel's distance from
// its grey kept at `keep` (0 grey, 1 the photo as drawn).
orv_scan_images::Picture FadedBed(double width, double height, double dpi, double keep);

}  // namespace scanwise_stages
