/*
 * Finds a box inside a mosaic from its mask and compacts the pixels to it. AutoCrop keeps a count
 * of empty pixels for each of the four border lines, drops one line at a time and hands the
 * rounded box to Crop if asked. RemoveEmptyBorder scans inward from each side and does its own
 * move. Image and mask share one width as stride, so both shrink together, and w and h change only
 * after the last row has moved.
 */
#include "stitch/engine/Croptpl.h"

#include <cstring>

namespace orv::stitch {
namespace {

bool AnyCovered(const unsigned char* mask, long n) {
  for (long i = 0; i < n; ++i)
    if (mask[i] != 0) return true;
  return false;
}

}  // namespace

template <typename T>
void CCroptpl<T>::AutoCrop(T* img, unsigned char* mask, int& w, int& h, int* rect, bool crop) {
  if (w <= 0 || h <= 0 || !AnyCovered(mask, static_cast<long>(w) * h)) {
    if (rect != nullptr) {
      rect[0] = 0;
      rect[1] = -1;
      rect[2] = 0;
      rect[3] = -1;
    }
    return;
  }
  const long stride = w;
  auto empty = [&](int x, int y) { return mask[y * stride + x] == 0; };
  auto countColumn = [&](int x, int top, int bottom) {
    int n = 0;
    for (int y = top; y <= bottom; ++y) n += empty(x, y);
    return n;
  };
  auto countRow = [&](int y, int left, int right) {
    int n = 0;
    for (int x = left; x <= right; ++x) n += empty(x, y);
    return n;
  };
  int left = 0, right = w - 1, top = 0, bottom = h - 1;
  int zl = countColumn(left, top, bottom), zr = countColumn(right, top, bottom);
  int zt = countRow(top, left, right), zb = countRow(bottom, left, right);
  for (;;) {
    const int H = bottom - top + 1, W = right - left + 1;
    if (static_cast<long>(W) * H < 0 || W <= 0 || H <= 0) break;
    if (zl == 0 && zr == 0 && zt == 0 && zb == 0) break;
    enum { kLeft, kRight, kTop, kBottom } line;
    // A fully empty line goes first, since dropping it loses no covered pixel. Otherwise the line
    // with the most empty pixels goes, ties falling to left, then right, then top: with zl 5, zr
    // 9, zt 9, zb 2 and none full, the right column is dropped.
    if (zl == H)
      line = kLeft;
    else if (zr == H)
      line = kRight;
    else if (zt == W)
      line = kTop;
    else if (zb == W)
      line = kBottom;
    else if (zl >= zr && zl >= zt && zl >= zb)
      line = kLeft;
    else if (zr >= zt && zr >= zb)
      line = kRight;
    else if (zt < zb)
      line = kBottom;
    else
      line = kTop;
    switch (line) {
      case kLeft:
      case kRight: {
        const int x = line == kLeft ? left : right;
        // The corner pixels of the dropped column were also counted in the top and bottom rows, so
        // they must leave those counts too.
        zt -= empty(x, top);
        zb -= empty(x, bottom);
        if (line == kLeft)
          ++left;
        else
          --right;
        // Only the newly exposed column needs a fresh count. With no column left the count is
        // skipped, and the size test ends the loop.
        if (left <= right) {
          const int n = countColumn(line == kLeft ? left : right, top, bottom);
          (line == kLeft ? zl : zr) = n;
        }
        break;
      }
      case kTop:
      case kBottom: {
        const int y = line == kTop ? top : bottom;
        zl -= empty(left, y);
        zr -= empty(right, y);
        if (line == kTop)
          ++top;
        else
          --bottom;
        if (top <= bottom) {
          const int n = countRow(line == kTop ? top : bottom, left, right);
          (line == kTop ? zt : zb) = n;
        }
        break;
      }
    }
  }
  // Rounding takes the excess off the right and the bottom: a box 1003 wide at left 10 becomes 992
  // wide with right 1001. A side under 16 rounds to 0, which leaves right = left - 1 or bottom =
  // top - 1.
  const int W16 = (right - left + 1) / 16 * 16, H16 = (bottom - top + 1) / 16 * 16;
  right = left + W16 - 1;
  bottom = top + H16 - 1;
  if (rect != nullptr) {
    rect[0] = left;
    rect[1] = right;
    rect[2] = top;
    rect[3] = bottom;
  }
  // A box rounded to nothing is still reported through rect but not cut.
  if (crop && W16 != 0 && H16 != 0 && (W16 != w || H16 != h))
    Crop(img, mask, w, h, left, right, top, bottom);
}

template <typename T>
void CCroptpl<T>::RemoveEmptyBorder(T* img, unsigned char* mask, int& w, int& h, int& left,
                                    int& top) {
  left = top = 0;
  if (w <= 0 || h <= 0 || !AnyCovered(mask, static_cast<long>(w) * h)) return;
  const long stride = w;
  auto rowEmpty = [&](int y) {
    for (int x = 0; x < w; ++x)
      if (mask[y * stride + x] != 0) return false;
    return true;
  };
  auto columnEmpty = [&](int x) {
    for (int y = 0; y < h; ++y)
      if (mask[y * stride + x] != 0) return false;
    return true;
  };
  // These scans have no bounds test; the covered byte found above is what stops them.
  int t = 0, b = h - 1, l = 0, r = w - 1;
  while (rowEmpty(t)) ++t;
  while (rowEmpty(b)) --b;
  while (columnEmpty(l)) ++l;
  while (columnEmpty(r)) --r;
  const int newW = (r - l + 1) / 4 * 4, newH = b - t + 1;
  left = l;
  top = t;
  if (newW == w && newH == h) return;
  const long row = static_cast<long>(newW) * channels;
  // Rows move in ascending order. As newW is at most w, a row's destination never lies past its
  // source, so no row still to be moved is overwritten; the two can overlap, hence memmove.
  for (int y = 0; y < newH; ++y) {
    std::memmove(img + y * row, img + ((static_cast<long>(t) + y) * w + l) * channels,
                 static_cast<std::size_t>(row) * sizeof(T));
    std::memmove(mask + static_cast<long>(y) * newW, mask + (static_cast<long>(t) + y) * w + l,
                 static_cast<std::size_t>(newW));
  }
  w = newW;
  h = newH;
}

template <typename T>
int CCroptpl<T>::Crop(T* img, unsigned char* mask, int& w, int& h, int left, int right, int top,
                      int bottom) {
  // right and bottom are inclusive: left 16 and right 47 with 3 channels keep 32 columns and
  // answer 96.
  const int newW = right - left + 1, newH = bottom - top + 1;
  const long row = static_cast<long>(newW) * channels;
  for (int y = 0; y < newH; ++y) {
    std::memmove(img + y * row, img + ((static_cast<long>(top) + y) * w + left) * channels,
                 static_cast<std::size_t>(row) * sizeof(T));
    if (mask != nullptr)
      std::memmove(mask + static_cast<long>(y) * newW,
                   mask + (static_cast<long>(top) + y) * w + left, static_cast<std::size_t>(newW));
  }
  // Set only now, because the old w is the stride of the source rows throughout the loop.
  w = newW;
  h = newH;
  return static_cast<int>(row);
}

template class CCroptpl<unsigned char>;
template class CCroptpl<unsigned short>;

}  // namespace orv::stitch
