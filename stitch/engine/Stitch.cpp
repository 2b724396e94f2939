/*
 * Collects the frames' sizes, moves and gains in parallel arrays, sorts them into scans and drives
 * the stages that build the mosaic. A caller adds the frames with AddList, then calls
 * MakeFinalImage, which stores its arguments and leaves the work to RunMosaic; GetMosaicImage,
 * AutoCrop and Crop come after it. mosaic_ and mask_ are borrowed from the stage that made them,
 * scan_ for a single scan and final_ for several, so they last no longer than that stage. During a
 * run scan_ is exchanged under stageLock_, because a cancel may reach it from another thread.
 */
#include "stitch/engine/Stitch.h"

#include "stitch/engine/Crop.h"
#include "stitch/engine/MosaicOneScan.h"
#include "stitch/engine/StitchFinal.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace orv::stitch {

// The longer axis is chosen first, then its sign decides: (3, -3) is a tie and goes right, while
// (0, 0) ends up as left.
int DirectionOfMove(int dx, int dy) {
  if (std::abs(dx) >= std::abs(dy)) return dx > 0 ? kDirectionRight : kDirectionLeft;
  return dy > 0 ? kDirectionBelow : kDirectionAbove;
}

CStitch::CStitch(int mode, int format, int forcedDirection, int fileCount, iImageBuffer* buffers,
                 iImageIO* reader, int projection, const char* systemFolder, int bitsPerSample,
                 int gainAdjust, int blendMode)
    : mode_(mode),
      format_(format),
      forced_(forcedDirection),
      fileCount_(fileCount),
      buffers_(buffers),
      reader_(reader),
      projection_(projection),
      systemFolder_(systemFolder != nullptr ? systemFolder : "."),
      bits_(bitsPerSample),
      gainAdjust_(gainAdjust),
      blendMode_(blendMode) {}

CStitch::~CStitch() {
  scan_.reset();
  final_.reset();
  void* arrays[] = {time_, index_, width_, height_, dx_, dy_, gain_[0], gain_[1], gain_[2]};
  for (void* a : arrays)
    if (a != nullptr) buffers_->mosaic_delete(a);
}

// The arrays hold exactly count_ entries, so a successful call moves all nine to new blocks, and
// pointers taken earlier from times(), dxs() and the like go stale.
int CStitch::AddList(int index, double time, int w, int h, int dx, int dy, const double* gains) {
  const int n = count_ + 1;
  // Every array is grown into a new block first, so that a refusal leaves
  // the list as it was.
  void** arrays[] = {reinterpret_cast<void**>(&time_),    reinterpret_cast<void**>(&index_),
                     reinterpret_cast<void**>(&width_),   reinterpret_cast<void**>(&height_),
                     reinterpret_cast<void**>(&dx_),      reinterpret_cast<void**>(&dy_),
                     reinterpret_cast<void**>(&gain_[0]), reinterpret_cast<void**>(&gain_[1]),
                     reinterpret_cast<void**>(&gain_[2])};
  const std::size_t sizes[] = {sizeof(double), sizeof(int),  sizeof(int),  sizeof(int), sizeof(int),
                               sizeof(int),    sizeof(GAIN), sizeof(GAIN), sizeof(GAIN)};
  void* grown[9] = {};
  for (int a = 0; a < 9; ++a) {
    grown[a] = buffers_->mosaic_new(static_cast<unsigned long>(n) * sizes[a]);
    if (grown[a] == nullptr) {
      for (int b = 0; b < a; ++b) buffers_->mosaic_delete(grown[b]);
      return kStitchNoMemory;
    }
  }
  for (int a = 0; a < 9; ++a) {
    if (*arrays[a] != nullptr) {
      std::memcpy(grown[a], *arrays[a], static_cast<std::size_t>(count_) * sizes[a]);
      buffers_->mosaic_delete(*arrays[a]);
    }
    *arrays[a] = grown[a];
  }
  const int i = count_;
  time_[i] = time;
  index_[i] = index;
  width_[i] = w;
  height_[i] = std::abs(h);
  dx_[i] = dx;
  dy_[i] = dy;
  for (int c = 0; c < 3; ++c) gain_[c][i] = GAIN{gains[c], gains[c + 3]};
  count_ = n;
  return kStitchOK;
}

// Closes the gap in the nine arrays but leaves the next frame's move relative to the frame just
// dropped; the caller has to add the lost move to it.
void CStitch::RemoveFrame(int i) {
  const int tail = count_ - i - 1;
  auto shift = [&](auto* a) {
    std::memmove(a + i, a + i + 1, static_cast<std::size_t>(tail) * sizeof(*a));
  };
  shift(time_);
  shift(index_);
  shift(width_);
  shift(height_);
  shift(dx_);
  shift(dy_);
  for (GAIN* g : gain_) shift(g);
  --count_;
}

int CStitch::SetMosaicOrder(SCANS* out) {
  if (count_ <= 0) return kStitchNoOrder;
  if (count_ == 1) {
    out[0] = SCANS{0, 0, 1, 0};
    return 1;
  }
  int* dir =
      static_cast<int*>(buffers_->mosaic_new(static_cast<unsigned long>(count_) * sizeof(int)));
  if (dir == nullptr) return kStitchNoMemory;
  for (int i = 1; i < count_; ++i) dir[i] = DirectionOfMove(dx_[i], dy_[i]);
  dir[0] = dir[1];

  // Looks for a frame whose direction differs from the one its two neighbours on either side
  // share. With horizontal moves 10, 10, -4, 10, 10 the third frame is dropped and its successor's
  // move becomes 6, so later positions do not shift. A stray frame that does not go backwards,
  // such as (2, 5) in a run to the right, stays in the list and just takes the run's direction.
  for (int i = 2; i < count_ - 2;) {
    const int d = dir[i - 2];
    if (dir[i - 1] == d && dir[i + 1] == d && dir[i + 2] == d && dir[i] != d) {
      const bool against =
          (d == kDirectionRight && dx_[i] < 0) || (d == kDirectionLeft && dx_[i] > 0) ||
          (d == kDirectionBelow && dy_[i] < 0) || (d == kDirectionAbove && dy_[i] > 0);
      if (against) {
        const int sx = dx_[i], sy = dy_[i];
        // dir is closed up first, while count_ still includes the frame that RemoveFrame takes
        // out. i stays put afterwards, so the merged frame is tested as well.
        std::memmove(dir + i, dir + i + 1, static_cast<std::size_t>(count_ - i - 1) * sizeof(int));
        RemoveFrame(i);
        dx_[i] += sx;
        dy_[i] += sy;
        dir[i] = DirectionOfMove(dx_[i], dy_[i]);
        continue;
      }
      dir[i] = d;
    }
    ++i;
  }

  int records = 0, length = 1;
  for (int j = 1; j < count_; ++j) {
    if (dir[j] != dir[j - 1]) {
      out[records++] = SCANS{j - length, j - 1, length, length > 4 ? dir[j - 1] : 0};
      length = 1;
    } else {
      ++length;
    }
  }
  // The last run keeps its direction when it is longer than 4 frames or the sole run; a shorter
  // one behind other records goes into no scan.
  if (length > 4 || records == 0)
    out[records++] = SCANS{count_ - length, count_ - 1, length, dir[count_ - 1]};
  // Adjacent runs differ in direction, so equal neighbours here are short runs marked 0: runs of 3
  // and 2 frames become one scan of 5 with direction 0.
  for (int k = 1; k < records;) {
    if (out[k].direction == out[k - 1].direction) {
      out[k - 1].last = out[k].last;
      out[k - 1].count += out[k].count;
      std::memmove(out + k, out + k + 1, static_cast<std::size_t>(records - k - 1) * sizeof(SCANS));
      --records;
    } else {
      ++k;
    }
  }
  buffers_->mosaic_delete(dir);
  return records;
}

// Gains come in relative to the previous frame and leave as absolute factors. c chains them
// without reading g[0].gain, and dividing the geometric mean by c brings the product to 1: gains
// of 2 and 2 after the first frame give c = 1, 0.5, 0.25, m = 0.5 and the results 0.5, 1, 2. A
// gain must not be 0; the offsets stay as they are.
int CStitch::AdjustGainFactorPerChannel(GAIN* g) {
  const int n = count_;
  if (n <= 0) return kStitchOK;
  auto* c =
      static_cast<double*>(buffers_->mosaic_new(static_cast<unsigned long>(n) * sizeof(double)));
  if (c == nullptr) return kStitchNoMemory;
  c[0] = 1.0;
  for (int i = 1; i < n; ++i) c[i] = c[i - 1] / g[i].gain;
  double product = 1.0;
  for (int i = 0; i < n; ++i) product *= c[i];
  const double m = std::pow(product, 1.0 / n);
  for (int i = 0; i < n; ++i) g[i].gain = m / c[i];
  buffers_->mosaic_delete(c);
  return kStitchOK;
}

int CStitch::AdjustGainFactor() {
  for (GAIN* g : gain_) {
    const int r = AdjustGainFactorPerChannel(g);
    if (r < 0) return r;
  }
  return kStitchOK;
}

// The flag is set before the lock is taken, and MakeScanStage reads it after storing a new stage
// under the same lock. Whichever side gets the lock first, the new stage learns of the cancel. The
// flag is not cleared again, so the object stays cancelled.
void CStitch::CancelMakeFinalImage() {
  cancel_.store(kStitchCancelled, std::memory_order_relaxed);
  std::lock_guard<std::mutex> lock(stageLock_);
  if (scan_) scan_->setStitch_status(kStitchCancelled);
}

// Passes on callback_, context_ and the options, so they must be stored before the run starts. The
// stage is built outside the lock, so that a cancel need not wait for its construction.
int CStitch::MakeScanStage(int done, int total, bool single) {
  std::unique_ptr<CMosaicOneScan> stage(new (std::nothrow) CMosaicOneScan(
      mode_, format_, buffers_, reader_, callback_, context_, option_, secondOption_, done, total,
      projection_, systemFolder_.c_str(), bits_, single ? 1 : 0, gainAdjust_, blendMode_));
  if (!stage) return kStitchNoMemory;
  std::lock_guard<std::mutex> lock(stageLock_);
  scan_ = std::move(stage);
  if (cancel_.load(std::memory_order_relaxed) == kStitchCancelled)
    scan_->setStitch_status(kStitchCancelled);
  return kStitchOK;
}

int CStitch::MakeFinalImage(const char (*files)[260], MosaicProgress callback,
                            std::intptr_t context, int option, int secondOption) {
  const std::size_t bytes = static_cast<std::size_t>(fileCount_ > 0 ? fileCount_ : 0) * 260;
  files_.clear();
  try {
    files_.assign(bytes, '\0');
  } catch (const std::bad_alloc&) {
    return kStitchNoMemory;
  }
  for (int i = 0; i < fileCount_ && files != nullptr; ++i)
    std::memcpy(files_.data() + static_cast<std::size_t>(i) * 260, files[i], 260);
  callback_ = callback;
  option_ = option;
  secondOption_ = secondOption;
  context_ = context;
  return RunMosaic();
}

int CStitch::RunMosaic() {
  std::vector<SCANS> scans;
  try {
    scans.resize(static_cast<std::size_t>(count_ > 0 ? count_ : 1));
  } catch (const std::bad_alloc&) {
    return kStitchNoMemory;
  }
  int n = 0;
  if (mode_ == 2 && forced_ != 0) {
    scans[0] = SCANS{0, count_ - 1, count_, forced_};
    n = count_ > 0 ? 1 : 0;
  } else {
    n = SetMosaicOrder(scans.data());
  }
  if (n <= 0) return kStitchNoOrder;
  int r = kStitchOK;
  if (gainAdjust_ != 0) {
    r = AdjustGainFactor();
    if (r < 0) return r;
  }
  int total = 0;
  for (int k = 0; k < n; ++k) total += scans[k].count;
  r = MakeScanStage(0, total, n == 1);
  if (r < 0) return r;
  const auto* files = reinterpret_cast<const char(*)[260]>(files_.data());
  int done = 0;
  for (int k = 0; k < n; ++k) {
    const int f = scans[k].first;
    r = scan_->RunMosaicOneScan(scans[k].count, width_ + f, height_ + f, time_ + f, index_ + f,
                                gain_[0] + f, gain_[1] + f, gain_[2] + f, dx_ + f, dy_ + f,
                                scans[k].direction, fileCount_, files);
    colourBytes_ = scan_->get_colorbytes();
    if (n == 1) {
      mosaic_ = scan_->GetMosaicImage(mw_, mh_);
      mask_ = scan_->GetMosaicMask();
      if (r < 0) return r;
    } else {
      if (r < 0) return r;
      int sw = 0, sh = 0;
      void* strip = scan_->GetMosaicImage(sw, sh);
      unsigned char* stripMask = scan_->GetMosaicMask();
      if (!final_) {
        // Made after the first scan has run, because the colour bytes and the scales are read from
        // that scan's stage. It gets the moves and sizes of the whole list, not just this scan's.
        final_.reset(new (std::nothrow) CStitchFinal(
            format_, colourBytes_, count_, dx_, dy_, width_, height_, scan_->get_scalew(),
            scan_->get_scaleh(), buffers_, bits_, blendMode_));
        if (!final_) return kStitchNoMemory;
      }
      r = final_->RunStitchFinal(strip, stripMask, sw, sh, scan_->get_firstframe_transform(),
                                 scan_->get_lastframe_transform(), dx_[f], dy_[f]);
      {
        // The strip is borrowed from scan_, so the stage may go only after RunStitchFinal has used
        // it.
        std::lock_guard<std::mutex> lock(stageLock_);
        scan_.reset();
      }
      mosaic_ = final_->GetMosaicImage(mw_, mh_);
      mask_ = final_->GetMosaicMask();
      if (r < 0) return r;
      done += scans[k].count;
      if (k + 1 < n) {
        const int m = MakeScanStage(done, total, false);
        if (m < 0) return m;
      }
      if (callback_ != nullptr) {
        const int c = callback_(mosaic_, mw_, mh_, colourBytes_, done, context_);
        if (c < 0) return c;
      }
    }
    if (cancel_.load(std::memory_order_relaxed) == kStitchCancelled) return kStitchCancelled;
  }
  return r;
}

void* CStitch::GetMosaicImage(int& w, int& h, int& colourBytes) const {
  w = mw_;
  h = mh_;
  colourBytes = colourBytes_;
  return mosaic_;
}

// After a single scan of known direction its stage is still there and gives the area. Crop takes
// inclusive edges, so left 16 and width 640 end at column 655. Otherwise the cropper finds the
// rectangle; width and height are then the mosaic's size after its call, not the rectangle's.
void* CStitch::AutoCrop(int& left, int& top, int& width, int& height, int option) {
  CCrop cropper(colourBytes_, bits_);
  if (scan_ && scan_->get_direction() != 0) {
    scan_->GetActualSize(left, top, width, height);
    if (option != 0 && mosaic_ != nullptr && width > 0 && height > 0)
      cropper.Crop(mosaic_, mask_, mw_, mh_, left, left + width - 1, top, top + height - 1);
    return mosaic_;
  }
  if (mosaic_ == nullptr || mask_ == nullptr) return mosaic_;
  int rect[4] = {0, -1, 0, -1};
  cropper.AutoCrop(mosaic_, mask_, mw_, mh_, rect, option != 0);
  left = rect[kBoxLeft];
  top = rect[kBoxTop];
  width = mw_;
  height = mh_;
  return mosaic_;
}

void* CStitch::Crop(int left, int right, int top, int bottom, int& colourBytes) {
  if (mosaic_ != nullptr)
    CCrop(colourBytes_, bits_).Crop(mosaic_, mask_, mw_, mh_, left, right, top, bottom);
  colourBytes = colourBytes_;
  return mosaic_;
}

}  // namespace orv::stitch
