#pragma once
// The print's arithmetic before the print dialog: the selection's size on
// paper, whether it fits the printable page, the factor that scales it to
// fit, and the width the printing path cannot take.

#include <cstdint>

#include "scanner/engine/IKivra.h"

struct PrintSize {
  double width = 0;   // inches
  double height = 0;  // inches
};

// A length in the engine's output units as inches: centimetres / 2.54,
// points / 72, pixels / the final resolution; inches as they are.
double PrintInches(double value, UNITS units, std::int32_t resolution);
// The selection's size on paper: each side in inches, times the percent
// scale, truncated to a whole number, over 100.
PrintSize SelectionOnPaper(double width, double height, UNITS units, std::int32_t resolution,
                           double percentScale);
// Wider or taller than the printable page.
bool LargerThanPage(const PrintSize& selection, const PrintSize& page);
// The factor that makes the selection fit the page: the larger of width /
// page width and height / page height.
double ScaleToFitFactor(const PrintSize& selection, const PrintSize& page);
// The bytes a pixel takes on the printing path: black and white (type 6)
// 1/8, grey (5) 1 (2 with deep pixels), colour (0) 4 (8 with deep pixels);
// another type the colour's by the pixel depth.
double PrintBytesPerPixel(std::int32_t imageType, bool deepPixels);
// The printing path takes rows of at most 16384 bytes: the width over the
// scale factor, times the bytes per pixel and the final resolution,
// truncated, above that is too wide.
bool TooWideToPrint(double widthInches, double scaleFactor, double bytesPerPixel,
                    std::int32_t resolution);
