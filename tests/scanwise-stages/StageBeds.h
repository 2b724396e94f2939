#pragma once
// The beds these rows need that the scan test beds do not hold, drawn here
// into the scan test beds' pictures: a halftone screen and a faded print.

#include "tests/support/scan/ScanPicture.h"

namespace scanwise_stages {

// A halftone screen: black round dots on white on a square grid of
// `period` pixels, each dot's area half its cell, `inches` square at `dpi`.
orv_scan_images::Picture HalftoneBed(double inches, double dpi, int period);

// A faded colour print: six bands of hues from left to right, each near
// a common light grey (the dyes faded to a quarter of their strength), a
// `width` × `height` inch picture at `dpi`.
orv_scan_images::Picture FadedBed(double width, double height, double dpi);

}  // namespace scanwise_stages
