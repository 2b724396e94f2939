/*
 * Narrows the overlap of two images to the band a seam may run in, and prepares the label mask for
 * it. SetStitchBox cuts the overlap into strips around its centre, has CalDiffMask measure how far
 * the images differ there, and answers the two neighbouring strips with the lowest mean. InitMask
 * then marks the pixels of that box whose owner is settled beforehand. Boxes and the cover mask
 * use the first image's coordinates; subtracting dx and dy gives the second image's.
 */
#include "stitch/engine/SetStitchLine2tpl.h"

#include <cstdint>
#include <cstdlib>

namespace orv::stitch {

template <typename T>
CSetStitchLine2tpl<T>::CSetStitchLine2tpl(int channels, int search, int direction,
                                          int bitsPerSample, iImageBuffer* buffers)
    : CStitchLineBase<T>(channels, bitsPerSample, buffers),
      search_(search),
      direction_(direction),
      bits_(bitsPerSample) {}

// Walks both rectangles in step; cover is indexed with the first image's row1, col1 and w1. count
// is in pixels, so the sum is divided by channels as well: two RGB pixels differing by 3, 6, 0 and
// 0, 0, 3 give 12 / 2 / 3 = 2.
template <typename T>
double CSetStitchLine2tpl<T>::CalDiffMask(const T* first, int row1, int col1, int w1,
                                          const unsigned char* cover, const T* second, int row2,
                                          int col2, int w2, int rows, int cols, int channels,
                                          int& count) const {
  // One 64-bit total for every depth: a 32-bit one wraps for an 8-bit strip
  // of more than about 16.8 M samples, and for 16-bit RGB rows of more than
  // 21 845 pixels.
  std::uint64_t sum = 0;
  count = 0;
  for (int y = 0; y < rows; ++y) {
    const long r1 = static_cast<long>(row1 + y) * w1;
    const T* a = first + (r1 + col1) * channels;
    const T* b = second + (static_cast<long>(row2 + y) * w2 + col2) * channels;
    for (int x = 0; x < cols; ++x, a += channels, b += channels) {
      if (cover != nullptr && cover[r1 + col1 + x] == 0) continue;
      ++count;
      for (int c = 0; c < channels; ++c)
        sum += static_cast<std::uint64_t>(std::labs(static_cast<long>(a[c]) - b[c]));
    }
  }
  // This 0.0 means that nothing was compared, not that the images match, so a caller has to look
  // at count too.
  if (count == 0) return 0.0;
  return static_cast<double>(sum) / count / channels;
}

template <typename T>
int CSetStitchLine2tpl<T>::SetStitchBox(const T* first, int w1, int /*h1*/, const T* second, int w2,
                                        int h2, int dx, int dy, const unsigned char* cover,
                                        const int* overlapBox, int* seamBox) {
  for (int i = 0; i < 4; ++i) seamBox[i] = overlapBox[i];
  if (direction_ >= kDirectionRight && direction_ <= kDirectionAbove) {
    // Bands run across the motion: columns for 1 and 2, rows for 3 and 4.
    const bool columns = direction_ <= kDirectionLeft;
    const int lo = columns ? kBoxLeft : kBoxTop, hi = columns ? kBoxRight : kBoxBottom;
    int s = (columns ? w2 : h2) / 32;
    if (s < 2) s = 2;
    const int c = RoundEngine((overlapBox[lo] + overlapBox[hi]) * 0.5);
    // The number of strips that fit on either side of the centre c. With w2 = 640, s is 20; an
    // overlap over columns 100 to 300 has c = 200 and n = 201 / 20 / 2 = 5.
    const int n = (overlapBox[hi] - overlapBox[lo] + 1) / s / 2;
    if (n < 1) return 1;
    int best = 0;
    if (n > 1 && search_ >= 2) {
      const int across = columns ? overlapBox[kBoxBottom] - overlapBox[kBoxTop] + 1
                                 : overlapBox[kBoxRight] - overlapBox[kBoxLeft] + 1;
      // Strip j spans c + j*s ... c + (j + 1)*s - 1 along the motion.
      auto strip = [&](int j, int& count) {
        const int at = c + j * s;
        const int row = columns ? overlapBox[kBoxTop] : at;
        const int col = columns ? at : overlapBox[kBoxLeft];
        return CalDiffMask(first, row, col, w1, cover, second, row - dy, col - dx, w2,
                           columns ? across : s, columns ? s : across, this->channels_, count);
      };
      // Candidate k joins strips k - 1 and k. Up to n = 4 the 2n strips are all tried; from 5 on,
      // two at either end are left out: n = 5 runs k from -2 to 2, which covers strips -3 to 2 of
      // -5 to 4.
      const int k0 = n < 5 ? 1 - n : 3 - n, k1 = -k0;
      int leftCount = 0;
      double left = strip(k0 - 1, leftCount);
      double bound = 100000.0;
      bool found = false;
      for (int k = k0; k <= k1; ++k) {
        int rightCount = 0;
        const double right = strip(k, rightCount);
        const int total = leftCount + rightCount;
        if (total > 0) {
          // Weighting by count gives the mean over both strips together: 100 pixels at 4 and 300
          // at 10 cost 8.5. On equal costs the earlier k stays.
          const double cost = (left * leftCount + right * rightCount) / total;
          if (cost < bound) {
            bound = cost;
            best = k;
            found = true;
          }
        }
        // The right strip is the next candidate's left one, so no strip is measured twice.
        left = right;
        leftCount = rightCount;
      }
      // No strip with a counted pixel: the centred band.
      if (!found) {
        seamBox[lo] = c - s;
        seamBox[hi] = c + s - 1;
        return 0;
      }
    }
    seamBox[lo] = c + best * s - s;
    seamBox[hi] = c + best * s + s - 1;
    if (n == 1 || search_ < 2) return 0;
  }
  // Width and height cut down to multiples of 4.
  seamBox[kBoxRight] -= (seamBox[kBoxRight] - seamBox[kBoxLeft] + 1) % 4;
  seamBox[kBoxBottom] -= (seamBox[kBoxBottom] - seamBox[kBoxTop] + 1) % 4;
  return 0;
}

template <typename T>
void CSetStitchLine2tpl<T>::InitMask(unsigned char* seam, const unsigned char* cover, int w1,
                                     int /*h1*/, const int* box, int border) {
  const int bw = box[kBoxRight] - box[kBoxLeft] + 1;
  const int bh = box[kBoxBottom] - box[kBoxTop] + 1;
  for (int y = 0; y < bh; ++y)
    for (int x = 0; x < bw; ++x) {
      const bool uncovered =
          cover != nullptr &&
          cover[static_cast<long>(box[kBoxTop] + y) * w1 + box[kBoxLeft] + x] == 0;
      seam[static_cast<long>(y) * bw + x] = uncovered ? kSeamSecond : kSeamUndecided;
    }
  if (direction_ < kDirectionRight || direction_ > kDirectionAbove) return;
  const bool nearFirst = direction_ == kDirectionRight || direction_ == kDirectionBelow;
  const unsigned char nearLabel = nearFirst ? kSeamFirst : kSeamSecond;
  const unsigned char farLabel = nearFirst ? kSeamSecond : kSeamFirst;
  auto label = [&](int x, int y, unsigned char v) {
    unsigned char& m = seam[static_cast<long>(y) * bw + x];
    // Uncovered pixels keep their label even on a border, and where the borders meet in a narrow
    // box the earlier label holds: with bw = 5 and border = 3 the middle column goes to the near
    // side.
    if (m == kSeamUndecided) m = v;
  };
  if (direction_ <= kDirectionLeft) {
    for (int y = 0; y < bh; ++y)
      for (int i = 0; i < border && i < bw; ++i) {
        label(i, y, nearLabel);
        label(bw - 1 - i, y, farLabel);
      }
  } else {
    for (int i = 0; i < border && i < bh; ++i)
      for (int x = 0; x < bw; ++x) {
        label(x, i, nearLabel);
        label(x, bh - 1 - i, farLabel);
      }
  }
}

template class CSetStitchLine2tpl<unsigned char>;
template class CSetStitchLine2tpl<unsigned short>;

}  // namespace orv::stitch
