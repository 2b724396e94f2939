#pragma once
// In-place conversions between 16-bit RGB and a 16-bit luminance and
// chrominance form (scale 2048, integer arithmetic): the first three
// samples of every pixel; nothing when a pixel has fewer than three.

#include <cstdint>

void rgb2ycc(std::uint16_t* line, int pixels, int samplesPerPixel);
// The inverse; a triple outside the RGB cube keeps its chrominance and
// moves its luminance before the clip.
void ycc2rgb(std::uint16_t* line, int pixels, int samplesPerPixel);
