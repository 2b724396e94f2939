#pragma once
// For the attribute collaborator's tests: the ids of each colour record's
// fields, and the ids either media switch posts.

#include "scanner/pipeline/Collab.h"

#include <vector>

namespace orv_stages_test {

// The ids of one colour record: its offsets, slopes and gammas (red, green,
// blue each), its fixed-algorithm flag and its density step (0: none).
struct ColorIds {
  COLLAB_MSG offsets[3], slopes[3], gammas[3], fixedAlgorithm, densityStep;
};
inline const ColorIds kReflectiveIds = {{kIMreflOffsetRed, kIMreflOffsetGreen, kIMreflOffsetBlue},
                                        {kIMreflSlopeRed, kIMreflSlopeGreen, kIMreflSlopeBlue},
                                        {kIMreflGammaRed, kIMreflGammaGreen, kIMreflGammaBlue},
                                        kIMreflUseFixedAlgorithm,
                                        0};
inline const ColorIds kNegativeIds = {{kIMnegOffsetRed, kIMnegOffsetGreen, kIMnegOffsetBlue},
                                      {kIMnegSlopeRed, kIMnegSlopeGreen, kIMnegSlopeBlue},
                                      {kIMnegGammaRed, kIMnegGammaGreen, kIMnegGammaBlue},
                                      kIMnegUseFixedAlgorithm,
                                      kIMnegDensityStepSize};
inline const ColorIds kSlideIds = {{kIMslideOffsetRed, kIMslideOffsetGreen, kIMslideOffsetBlue},
                                   {kIMslideSlopeRed, kIMslideSlopeGreen, kIMslideSlopeBlue},
                                   {kIMslideGammaRed, kIMslideGammaGreen, kIMslideGammaBlue},
                                   kIMslideUseFixedAlgorithm,
                                   0};
inline const ColorIds kKodachromeIds = {
    {kIMkodachromeOffsetRed, kIMkodachromeOffsetGreen, kIMkodachromeOffsetBlue},
    {kIMkodachromeSlopeRed, kIMkodachromeSlopeGreen, kIMkodachromeSlopeBlue},
    {kIMkodachromeGammaRed, kIMkodachromeGammaGreen, kIMkodachromeGammaBlue},
    0,
    0};

// What both media switches post first, in order.
inline const std::vector<COLLAB_MSG> kMediaDependentPosts = {
    20443, 20442, 20499, 20500, 20501, 20502, 20503, 20208, 20209, 20211,
    20212, 20213, 20214, 20215, 20216, 20217, 20218, 20219, 20220, 20210,
    20222, 20223, 20224, 20646, 20647, 20651, 20652, 20653, 20654};

}  // namespace orv_stages_test
