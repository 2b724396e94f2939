/*
 * Stateless arithmetic for a print, done in inches. PrintInches converts a length,
 * SelectionOnPaper applies the percent scale to both sides, and the result is compared with the
 * page or divided by it. The row width check takes a scale factor as a divisor, so a larger factor
 * means a smaller print.
 */
#include "scanner/ui/PrintFit.h"

#include <algorithm>
#include <cmath>

double PrintInches(double value, UNITS units, std::int32_t resolution) {
  switch (units) {
    case UNITS_CENTIMETERS:
      return value / 2.54;
    case UNITS_POINTS:
      return value / 72.0;
    case UNITS_PIXELS:
      return resolution > 0 ? value / double(resolution) : 0.0;
    case UNITS_INCHES:
      break;
  }
  return value;
}

PrintSize SelectionOnPaper(double width, double height, UNITS units, std::int32_t resolution,
                           double percentScale) {
  const auto onPaper = [&](double side) {
    // 1000 pixels at resolution 300 and 50 percent give 166.67, cut to 166, so 1.66 inches.
    return std::trunc(PrintInches(side, units, resolution) * percentScale) / 100.0;
  };
  return PrintSize{onPaper(width), onPaper(height)};
}

bool LargerThanPage(const PrintSize& selection, const PrintSize& page) {
  return selection.width > page.width || selection.height > page.height;
}

double ScaleToFitFactor(const PrintSize& selection, const PrintSize& page) {
  // A page without area gives the neutral factor instead of a division by zero.
  if (page.width <= 0 || page.height <= 0) return 1.0;
  return std::max(selection.width / page.width, selection.height / page.height);
}

double PrintBytesPerPixel(std::int32_t imageType, bool deepPixels) {
  switch (imageType) {
    case 6:
      return 0.125;
    case 5:
      return deepPixels ? 2.0 : 1.0;
    default:
      return deepPixels ? 8.0 : 4.0;
  }
}

bool TooWideToPrint(double widthInches, double scaleFactor, double bytesPerPixel,
                    std::int32_t resolution) {
  // Refused before the division below.
  if (scaleFactor <= 0) return true;
  // 8 inches at factor 1, 4 bytes and resolution 600 make 19200, too wide; factor 2 makes 9600,
  // which passes.
  return std::trunc(widthInches / scaleFactor * bytesPerPixel * double(resolution)) > 16384.0;
}
