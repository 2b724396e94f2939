/*
 * Splits a seam box between two overlapping images by growing labelled regions over a difference
 * image. getStitchline has the derived InitMask seed the mask, gets the smoothed difference from
 * GetDiffImage and hands both to SortStitchMask, which floods through ResetMaskBit. Pixels where
 * the images disagree are settled early and those where they agree late, so the regions tend to
 * meet where the join shows least. On larger boxes a coarse run first narrows the undecided pixels
 * to a band, which the full-size run then settles.
 */
#include "stitch/engine/StitchLineBase.h"

#include "stitch/engine/Primitives.h"
#include "stitch/engine/RecordSort.h"

#include <cstdlib>

namespace orv::stitch {

template <typename T>
CStitchLineBase<T>::CStitchLineBase(int channels, int bitsPerSample, iImageBuffer* buffers)
    : channels_(channels), sampleMax_(SampleMaximum(bitsPerSample)), buffers_(buffers) {}

template <typename T>
int CStitchLineBase<T>::GetDiffImage(const T* first, int row1, int col1, int w1, const T* second,
                                     int row2, int col2, int w2, int rows, int cols, int channels,
                                     T* out, iImageBuffer* buffers, int clamp) {
  const std::size_t n = static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
  T* tmp = static_cast<T*>(buffers->mosaic_new(n * sizeof(T)));
  if (tmp == nullptr) return kStitchNoMemory;
  for (int y = 0; y < rows; ++y) {
    const T* a = first + (static_cast<long>(row1 + y) * w1 + col1) * channels;
    const T* b = second + (static_cast<long>(row2 + y) * w2 + col2) * channels;
    T* d = tmp + static_cast<long>(y) * cols;
    for (int x = 0; x < cols; ++x) {
      long sum = 0;
      for (int c = 0; c < channels; ++c) sum += std::labs(static_cast<long>(a[c]) - b[c]);
      // The sum over the channels can exceed the range of T, so it is cut before the cast: with
      // clamp 255, differences of 100, 90 and 80 add up to 270 and are stored as 255.
      d[x] = static_cast<T>(sum > clamp ? clamp : sum);
      a += channels;
      b += channels;
    }
  }
  const int r = LowPassFilter5tap(tmp, cols, rows, out, buffers);
  buffers->mosaic_delete(tmp);
  return r;
}

template <typename T>
void CStitchLineBase<T>::ResetMaskBit(unsigned char* mask, int w, int h, unsigned char label,
                                      int* stack, int& count) {
  const int p = stack[--count];
  mask[p] = label;
  const int x = p % w, y = p / w;
  const int next[4] = {y > 0 ? p - w : -1, y + 1 < h ? p + w : -1, x > 0 ? p - 1 : -1,
                       x + 1 < w ? p + 1 : -1};
  // Only visited pixels are queued; an undecided one has yet to take its turn in the difference
  // order. Changing the value to queued at once keeps a pixel with two labelled neighbours from
  // entering the stack twice.
  for (int q : next)
    if (q >= 0 && mask[q] == kSeamVisited) {
      mask[q] = kSeamQueued;
      stack[count++] = q;
    }
}

template <typename T>
int CStitchLineBase<T>::SortStitchMask(int w, int h, const T* diff, unsigned char* mask,
                                       iImageBuffer* buffers) {
  const long n = static_cast<long>(w) * h;
  auto* records = static_cast<Record*>(
      buffers->mosaic_new(static_cast<unsigned long>(n > 0 ? n : 1) * sizeof(Record)));
  if (records == nullptr) return kStitchNoMemory;
  long count = 0;
  for (long p = 0; p < n; ++p)
    if (mask[p] == kSeamUndecided) records[count++] = Record{p, diff[p]};
  quickSort(records, 0, count - 1);
  int* stack = static_cast<int*>(
      buffers->mosaic_new(static_cast<unsigned long>(count > 0 ? count : 1) * sizeof(int)));
  if (stack == nullptr) {
    buffers->mosaic_delete(records);
    return kStitchNoMemory;
  }
  for (long i = 0; i < count; ++i) {
    const int p = static_cast<int>(records[i].index);
    mask[p] = kSeamVisited;
    const int x = p % w, y = p / w;
    // At an edge of the mask the pixel stands in for its missing neighbour; it has just been set
    // to visited, so it matches neither label.
    const unsigned char around[4] = {mask[y > 0 ? p - w : p], mask[y + 1 < h ? p + w : p],
                                     mask[x > 0 ? p - 1 : p], mask[x + 1 < w ? p + 1 : p]};
    unsigned char label = 0;
    for (unsigned char v : around)
      if (v == kSeamFirst) label = kSeamFirst;
    if (label == 0)
      for (unsigned char v : around)
        if (v == kSeamSecond) label = kSeamSecond;
    // With no label beside it the pixel stays visited until a later fill reaches it. In a row 1,
    // 10, 10, 10, 2 with differences 5, 9, 3 in the middle, the 9 finds no label and waits, the 5
    // takes label 1 and fills on into the 9, and the 3, touching both labels, goes to the first
    // image: 1, 1, 1, 1, 2.
    if (label == 0) continue;
    int top = 0;
    stack[top++] = p;
    while (top > 0) ResetMaskBit(mask, w, h, label, stack, top);
  }
  buffers->mosaic_delete(stack);
  buffers->mosaic_delete(records);
  return kStitchOK;
}

template <typename T>
int CStitchLineBase<T>::getStitchline(const T* first, int w1, int h1, const T* second, int w2,
                                      int /*h2*/, unsigned char* seam, int dx, int dy,
                                      const unsigned char* cover, const int* box) {
  const int bw = box[kBoxRight] - box[kBoxLeft] + 1;
  const int bh = box[kBoxBottom] - box[kBoxTop] + 1;
  // The coarse grid reads one pixel of each 4 x 4 block, so a seeded line thinner than 4 pixels
  // can fall between its samples. InitMask gets the factor as its border argument.
  const int factor = bw >= 20 && bh >= 20 ? 4 : 1;
  InitMask(seam, cover, w1, h1, box, factor);

  const std::size_t n = static_cast<std::size_t>(bw) * static_cast<std::size_t>(bh);
  T* diff = static_cast<T*>(buffers_->mosaic_new(n * sizeof(T)));
  if (diff == nullptr) return kStitchNoMemory;
  // The box is in first-image coordinates; taking off (dx, dy) gives the same spot in the second
  // image, so column 120 with dx 100 is its column 20.
  int r = GetDiffImage(first, box[kBoxTop], box[kBoxLeft], w1, second, box[kBoxTop] - dy,
                       box[kBoxLeft] - dx, w2, bh, bw, channels_, diff, buffers_, sampleMax_);
  if (r < 0) {
    buffers_->mosaic_delete(diff);
    return r;
  }

  if (factor == 4) {
    const int cw = bw / 4, ch = bh / 4;
    const std::size_t cn = static_cast<std::size_t>(cw) * static_cast<std::size_t>(ch);
    T* coarseDiff = static_cast<T*>(buffers_->mosaic_new(cn * sizeof(T)));
    auto* coarse = static_cast<unsigned char*>(buffers_->mosaic_new(cn));
    if (coarseDiff == nullptr || coarse == nullptr) {
      buffers_->mosaic_delete(coarse);
      buffers_->mosaic_delete(coarseDiff);
      buffers_->mosaic_delete(diff);
      return kStitchNoMemory;
    }
    r = DownSample4X(diff, bw, bh, coarseDiff, 1, buffers_);
    if (r >= 0) {
      for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x)
          coarse[static_cast<long>(y) * cw + x] = seam[static_cast<long>(4 * y) * bw + 4 * x];
      r = SortStitchMask(cw, ch, coarseDiff, coarse, buffers_);
    }
    buffers_->mosaic_delete(coarseDiff);
    if (r < 0) {
      buffers_->mosaic_delete(coarse);
      buffers_->mosaic_delete(diff);
      return r;
    }
    // The coarse seam: labelled pixels beside a different label become
    // undecided. The high bit marks them so the test reads the old values.
    constexpr unsigned char kMark = 0x80;
    for (int y = 0; y < ch; ++y)
      for (int x = 0; x < cw; ++x) {
        const long p = static_cast<long>(y) * cw + x;
        const int v = coarse[p] & ~kMark;
        // A zero neither becomes undecided nor makes its neighbours so. On a straight seam both
        // sides are marked, which leaves a band two cells, or 8 full-size pixels, wide for the
        // second run.
        if (v == 0) continue;
        auto differs = [&](long q) {
          const int u = coarse[q] & ~kMark;
          return u != 0 && u != v;
        };
        if ((x > 0 && differs(p - 1)) || (x + 1 < cw && differs(p + 1)) ||
            (y > 0 && differs(p - cw)) || (y + 1 < ch && differs(p + cw)))
          coarse[p] |= kMark;
      }
    for (std::size_t p = 0; p < cn; ++p)
      if (coarse[p] & kMark) coarse[p] = kSeamUndecided;
    // Columns and rows past the last whole block of 4 take the last coarse
    // column and row.
    for (int y = 0; y < bh; ++y) {
      const int cy = y / 4 < ch ? y / 4 : ch - 1;
      for (int x = 0; x < bw; ++x) {
        unsigned char& m = seam[static_cast<long>(y) * bw + x];
        // Seeded pixels keep the value InitMask gave them; only undecided ones take the coarse
        // result.
        if (m != kSeamUndecided) continue;
        // In a box 23 wide cw is 5, and columns 20 to 22 would ask for coarse column 5, so they
        // use 4.
        const int cx = x / 4 < cw ? x / 4 : cw - 1;
        m = coarse[static_cast<long>(cy) * cw + cx];
      }
    }
    buffers_->mosaic_delete(coarse);
  }

  r = SortStitchMask(bw, bh, diff, seam, buffers_);
  buffers_->mosaic_delete(diff);
  return r;
}

template class CStitchLineBase<unsigned char>;
template class CStitchLineBase<unsigned short>;

}  // namespace orv::stitch
