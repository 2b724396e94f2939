#pragma once
// For the attribute collaborator's tests: the ids of each colour record's
// fields, the ids each mode change posts, and the check of posts heard.

#include <gtest/gtest.h>

#include "scanner/pipeline/Collab.h"

#include <algorithm>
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

// Deep pixel in max-pixel mode; the feeder.
inline const std::vector<COLLAB_MSG> kDeepPixelPosts = {20431, 20443, 20442, 20499, 20500, 20501,
                                                        20502, 20503, 20353, 20356, 20357, 20358,
                                                        20359, 20360, 20361, 20362, 20363, 20364};
inline const std::vector<COLLAB_MSG> kFeederPosts = {20431, 20433, 20434, 20435, 20436,
                                                     20356, 20357, 20358, 20359, 20360,
                                                     20361, 20362, 20363, 20364};
// Six colours: reflective; transparency of negatives, of slides.
inline const std::vector<COLLAB_MSG> kSixColourReflectivePosts = {
    20356, 20357, 20358, 20362, 20363, 20364, 20359, 20360, 20361, 20431, 20432};
inline const std::vector<COLLAB_MSG> kSixColourNegativePosts = {
    20398, 20399, 20400, 20401, 20402, 20403, 20404, 20405, 20406, 20285, 20286, 20287};
inline const std::vector<COLLAB_MSG> kSixColourSlidePosts = {
    20407, 20408, 20409, 20410, 20411, 20412, 20413, 20414, 20415, 20416, 20417,
    20418, 20419, 20420, 20421, 20422, 20423, 20424, 20427, 20429, 20428, 20430};

inline std::vector<COLLAB_MSG> Cat(std::vector<COLLAB_MSG> a, const std::vector<COLLAB_MSG>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// `heard` begins with `posts`; then `later` follows in its order (what
// they cause may come between), or nothing when `later` is empty.
inline void ExpectPosts(const std::vector<COLLAB_MSG>& heard, const std::vector<COLLAB_MSG>& posts,
                        const std::vector<COLLAB_MSG>& later) {
  ASSERT_GE(heard.size(), posts.size());
  EXPECT_EQ(std::vector<COLLAB_MSG>(heard.begin(), heard.begin() + posts.size()), posts);
  const std::vector<COLLAB_MSG> rest(heard.begin() + posts.size(), heard.end());
  if (later.empty()) {
    EXPECT_TRUE(rest.empty());
    return;
  }
  auto at = rest.begin();
  for (COLLAB_MSG id : later) {
    at = std::find(at, rest.end(), id);
    EXPECT_NE(at, rest.end()) << id;
  }
}

}  // namespace orv_stages_test
