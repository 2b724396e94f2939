/*
 * Adds one image of a sequence to a mosaic in two stages: the mosaic mask is settled first, and
 * only then are samples copied. WarpStitchRandom calls SetMask, which marks the pixels and runs
 * the inherited seam search on the overlap box; InitMask is the override through which that search
 * gets its starting mask. Since copying waits for the final labels, a failed search leaves the
 * mosaic's samples alone. accumulated_ carries the bound from one call to the next, so an instance
 * belongs to one mosaic and takes its images in order.
 */
#include "stitch/engine/WarpStitchRandomtpl.h"

#include "stitch/engine/Primitives.h"

#include <algorithm>
#include <cstring>

namespace orv::stitch {

// Without a buffer service blank_ is null, and WarpStitchRandom then skips FillBlanks.
template <typename T>
CWarpStitchRandomtpl<T>::CWarpStitchRandomtpl(int initKey, int channels, int bitsPerSample,
                                              iImageBuffer* buffers)
    : CStitchLineBase<T>(channels, bitsPerSample, buffers),
      blank_(static_cast<const T*>(
          buffers != nullptr ? buffers->get_initvalue(initKey, bitsPerSample) : nullptr)) {}

template <typename T>
int CWarpStitchRandomtpl<T>::SetMask(const T* img, const unsigned char* imgMask, int w, int h,
                                     T* mosaic, unsigned char* mosaicMask, int mw, int mh, int ox,
                                     int oy, int* overlap, const int* edges) {
  int* o = overlap;
  // Only the right and bottom sides move. Columns 10 to 20 are 11 wide, 11 % 4 is 3, so right
  // becomes 17 and 8 columns remain. A width of 3 shrinks to an empty box, and a width of -2
  // becomes 0, since the remainder keeps its sign.
  o[kBoxRight] -= (o[kBoxRight] - o[kBoxLeft] + 1) % 4;
  o[kBoxBottom] -= (o[kBoxBottom] - o[kBoxTop] + 1) % 4;
  // Rows and columns of the image that fall inside the mosaic: with oy = -3 the first three rows
  // are skipped. An image wholly outside gives an empty range.
  const int r0 = std::max(0, -oy), r1 = std::min(h - 1, mh - oy - 1);
  const int c0 = std::max(0, -ox), c1 = std::min(w - 1, mw - ox - 1);
  for (int r = r0; r <= r1; ++r) {
    const int Y = oy + r;
    unsigned char* m = mosaicMask + static_cast<std::size_t>(Y) * mw;
    const unsigned char* n =
        imgMask != nullptr ? imgMask + static_cast<std::size_t>(r) * w : nullptr;
    for (int c = c0; c <= c1; ++c) {
      if (n != nullptr && n[c] == 0) continue;
      const int X = ox + c;
      unsigned char& b = m[X];
      // Tested before the box, so a pixel the mosaic lacks goes to the new image even inside it;
      // 10 needs content on both sides.
      if (b == 0) {
        b = 2;
      } else if (Y >= o[kBoxTop] && Y <= o[kBoxBottom] && X >= o[kBoxLeft] && X <= o[kBoxRight]) {
        b = 10;
      } else if ((X < o[kBoxLeft] && edges[0] == 2) || (X > o[kBoxRight] && edges[1] == 2) ||
                 (Y < o[kBoxTop] && edges[2] == 2) || (Y > o[kBoxBottom] && edges[3] == 2)) {
        b = 2;
      }
    }
  }
  const int bw = o[kBoxRight] - o[kBoxLeft] + 1, bh = o[kBoxBottom] - o[kBoxTop] + 1;
  // A box trimmed away (or no overlap at all) leaves nothing to decide.
  if (bw <= 0 || bh <= 0) return kStitchOK;
  auto* seam = static_cast<unsigned char*>(
      this->buffers_->mosaic_new(static_cast<unsigned long>(bw) * static_cast<unsigned long>(bh)));
  if (seam == nullptr) return kStitchNoMemory;
  // InitMask may write only to the mask it recognises through working_. It is cleared before the
  // result is looked at, so a failed search leaves no pointer to the caller's memory behind.
  working_ = mosaicMask;
  const int r = this->getStitchline(mosaic, mw, mh, img, w, h, seam, ox, oy, mosaicMask, o);
  working_ = nullptr;
  if (r < 0) {
    this->buffers_->mosaic_delete(seam);
    return r;
  }
  // The seam mask is packed at bw bytes a row while the mosaic mask has mw, hence the copy row by
  // row.
  for (int y = 0; y < bh; ++y)
    std::memcpy(mosaicMask + static_cast<std::size_t>(o[kBoxTop] + y) * mw + o[kBoxLeft],
                seam + static_cast<std::size_t>(y) * bw, static_cast<std::size_t>(bw));
  this->buffers_->mosaic_delete(seam);
  return kStitchOK;
}

template <typename T>
int CWarpStitchRandomtpl<T>::WarpStitchRandom(const T* img, const unsigned char* imgMask, int w,
                                              int h, T* mosaic, unsigned char* mosaicMask, int mw,
                                              int mh, int ox, int oy, int* bound, int* overlap,
                                              const int* edges) {
  if (mosaicMask == nullptr) return kStitchNoMemory;
  const int r = SetMask(img, imgMask, w, h, mosaic, mosaicMask, mw, mh, ox, oy, overlap, edges);
  if (r < 0) return r;
  const int ch = this->channels_;
  const int r0 = std::max(0, -oy), r1 = std::min(h - 1, mh - oy - 1);
  const int c0 = std::max(0, -ox), c1 = std::min(w - 1, mw - ox - 1);
  for (int y = r0; y <= r1; ++y) {
    unsigned char* m = mosaicMask + static_cast<std::size_t>(oy + y) * mw;
    for (int x = c0; x <= c1; ++x) {
      if (m[ox + x] != 2) continue;
      std::memcpy(mosaic + (static_cast<std::size_t>(oy + y) * mw + ox + x) * ch,
                  img + (static_cast<std::size_t>(y) * w + x) * ch, sizeof(T) * ch);
      // From here on the pixel counts as existing content, so the next image does not find a stale
      // 2.
      m[ox + x] = 1;
    }
  }
  // FillBlanks needs the old accumulated bound beside the new one, so the new one is built in a
  // separate array and stored last.
  int all[4];
  NextBounds(accumulated_, bound, all, ox, oy, w, h, mw, mh);
  if (blank_ != nullptr) FillBlanks(accumulated_, bound, all, mosaic, mw, mh, ch, blank_);
  std::memcpy(accumulated_, all, sizeof accumulated_);
  return kStitchOK;
}

// The four passes run in a fixed order and a corner belongs to two of them: the row pass gets it
// first, and the column pass changes it only if it is still undecided.
template <typename T>
void CWarpStitchRandomtpl<T>::SetInitMask(unsigned char* mask, int mw, int mh, const int* ring) {
  const int x0 = ring[kBoxLeft], x1 = ring[kBoxRight], y0 = ring[kBoxTop], y1 = ring[kBoxBottom];
  auto at = [&](int x, int y) -> unsigned char& {
    return mask[static_cast<std::size_t>(y) * mw + x];
  };
  if (y0 > 0)
    for (int x = x0; x <= x1; ++x)
      if (at(x, y0) == kSeamUndecided) at(x, y0) = at(x, y0 - 1);
  if (y1 < mh - 1)
    for (int x = x0; x <= x1; ++x)
      if (at(x, y1) == kSeamUndecided) at(x, y1) = at(x, y1 + 1);
  if (x0 > 0)
    for (int y = y0; y <= y1; ++y)
      if (at(x0, y) == kSeamUndecided) at(x0, y) = at(x0 - 1, y);
  if (x1 < mw - 1)
    for (int y = y0; y <= y1; ++y)
      if (at(x1, y) == kSeamUndecided) at(x1, y) = at(x1 + 1, y);
}

template <typename T>
void CWarpStitchRandomtpl<T>::InitMask(unsigned char* seam, const unsigned char* cover, int mw,
                                       int mh, const int* box, int rings) {
  // The rings are resolved in the mask SetMask works on; a caller handing
  // another (read-only) mask gets its box copied as it is.
  unsigned char* mask = working_ != nullptr && working_ == cover ? working_ : nullptr;
  for (int k = 0; k < rings && mask != nullptr; ++k) {
    const int ring[4] = {box[kBoxLeft] + k, box[kBoxRight] - k, box[kBoxTop] + k,
                         box[kBoxBottom] - k};
    // A box 4 wide has rings 0..3 and 1..2; the third would be 2..1, so the loop ends however many
    // rings were asked for.
    if (ring[kBoxLeft] > ring[kBoxRight] || ring[kBoxTop] > ring[kBoxBottom]) break;
    SetInitMask(mask, mw, mh, ring);
  }
  // When the rings were resolved, cover is that same memory, so this copy picks up their new
  // values.
  const int bw = box[kBoxRight] - box[kBoxLeft] + 1;
  for (int y = box[kBoxTop]; y <= box[kBoxBottom]; ++y)
    std::memcpy(seam + static_cast<std::size_t>(y - box[kBoxTop]) * bw,
                cover + static_cast<std::size_t>(y) * mw + box[kBoxLeft],
                static_cast<std::size_t>(bw));
}

// The header declares these instantiations extern, so another sample type needs a line in both
// places.
template class CWarpStitchRandomtpl<unsigned char>;
template class CWarpStitchRandomtpl<unsigned short>;

}  // namespace orv::stitch
