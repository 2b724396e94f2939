/*
 * Builds a mosaic by reading the frames a second time and pasting them at positions found earlier.
 * RunMosaicOneScan loads the first frame, since format, channel count and scale are known only
 * then, sizes the mosaic from the recorded moves, pastes the first frame and loops over the rest.
 * GetNextImage delivers a frame with its move, and measures the move again when the frame is
 * larger than the one first measured. Frames pass through the single work_ buffer, so a frame is
 * valid until the next one is loaded. EndScan drops the working state but keeps the mosaic, the
 * mask and the transforms.
 */
#include "stitch/engine/MosaicOneScantpl.h"

#include "platform/launch/Processes.h"
#include "stitch/engine/CorrectInten.h"
#include "stitch/engine/MotionEst.h"
#include "stitch/engine/Primitives.h"
#include "stitch/engine/Warp.h"
#include "stitch/engine/WarpStitchTrans2.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace orv::stitch {

// Scales below 2 are treated as 1, which bypasses the enhancement tool. The transforms stay at
// identity until EndScan fills them in.
template <typename T>
CMosaicOneScantpl<T>::CMosaicOneScantpl(int mode, int format, iImageBuffer* buffers,
                                        iImageIO* reader, MosaicProgress callback,
                                        std::intptr_t context, int scale, int /*unused*/,
                                        int firstFrame, int totalFrames, int projection,
                                        const char* systemFolder, int bitsPerSample, int singleScan,
                                        int intensityCorrection, int blendMode)
    : scaleW_(scale < 2 ? 1 : scale),
      scaleH_(scale < 2 ? 1 : scale),
      buffers_(buffers),
      reader_(reader),
      callback_(callback),
      context_(context),
      margin_(mode == 1 ? 4 : 0),
      firstFrame_(firstFrame),
      totalFrames_(totalFrames),
      projection_(projection),
      scale_(scale < 2 ? 1 : scale),
      systemFolder_(systemFolder != nullptr ? systemFolder : "."),
      mode_(mode),
      format_(format),
      bits_(bitsPerSample),
      maximum_(SampleMaximum(bitsPerSample)),
      singleScan_(singleScan),
      intensity_(intensityCorrection),
      blendMode_(blendMode) {
  std::memcpy(first_, kIdentityTransform, sizeof first_);
  std::memcpy(last_, kIdentityTransform, sizeof last_);
}

template <typename T>
CMosaicOneScantpl<T>::~CMosaicOneScantpl() {
  if (mask_ != nullptr) buffers_->mosaic_delete(mask_);
  if (prev_ != nullptr) buffers_->mosaic_delete(prev_);
  if (work_ != nullptr) buffers_->mosaic_delete(work_);
  warp_.reset();
  if (mosaic_ != nullptr) {
    // The release has to match how InitStitchImage obtained the mosaic: GetBuffer for a single
    // scan, mosaic_new otherwise.
    if (singleScan_ == 1)
      buffers_->FreeBuffer(mosaic_);
    else
      buffers_->mosaic_delete(mosaic_);
  }
  // The reader is not owned here, so its frame is given up but the object is not deleted.
  if (reader_ != nullptr) reader_->Dispose();
}

// Makes one enlarged frame from kEnhanceFrames neighbouring video frames: they are read in one go
// at the given time, written out as numbered bitmaps, merged by the external tool and read back.
// gx and gy are the move at the original scale and serve as the starting point for the new
// measurement. A failure at one of these steps yields null.
template <typename T>
T* CMosaicOneScantpl<T>::GetNextEnhanceImage(const char* file, double time, int& w, int& h, int& dx,
                                             int& dy, int gx, int gy) {
  // A separate reader, because reader_ is needed later to load the tool's output.
  std::unique_ptr<iImageIO> video(reader_->CreateImageIO());
  if (!video) return nullptr;
  video->setFileName(file);
  video->setNumberOfFrames(kEnhanceFrames);
  video->setTime(time);
  if (video->readImage() < 0) return nullptr;
  const int planes = video->getColorPlanes();
  if (planes <= 0 || video->getBitsPerPixel() / planes != bits_) return nullptr;
  const int vw = video->getWidth(), vh = video->getHeight();
  std::uint32_t size = 0;
  auto* data = static_cast<unsigned char*>(video->getData(&size));
  // Fewer bytes than frames would make each part empty.
  if (data == nullptr || size < kEnhanceFrames) return nullptr;
  // Created with the first enhanced frame and reused for the following ones until EndScan.
  if (!folder_) folder_ = std::make_unique<RunFolder>("enhance-");
  if (!folder_->ok()) return nullptr;
  const std::string output = folder_->File("syn_03.bmp");
  ::unlink(output.c_str());  // a stale result is never taken for this one
  std::vector<std::string> inputs;
  // The frames lie one after another in the buffer at equal size, so frame k starts at k times
  // this many bytes.
  const std::uint32_t part = size / kEnhanceFrames;
  bool written = true;
  {
    std::unique_ptr<iImageIO> writer(reader_->CreateImageIO());
    if (!writer) return nullptr;
    for (int k = 0; k < kEnhanceFrames && written; ++k) {
      char name[32];
      std::snprintf(name, sizeof name, "org_%03d.bmp", k);
      // Noted before the write, so that a file left by a failed write is removed as well.
      inputs.push_back(folder_->File(name));
      writer->setFileName(inputs.back().c_str());
      writer->setWidth(vw);
      writer->setHeight(vh);
      writer->setBitsPerPixel(video->getBitsPerPixel());
      writer->setColorPlanes(planes);
      writer->setDataFormat(3);
      writer->setData(data + static_cast<std::size_t>(part) * k, part, 0);
      written = writer->writeImage() >= 0;
    }
  }
  // The writer's data pointed into this reader's buffer, so it can go only now; dropping it here
  // frees the memory before the tool runs.
  video.reset();
  const bool enhanced = written && RunEnhance();
  for (const std::string& input : inputs) ::unlink(input.c_str());
  if (!enhanced) {
    ::unlink(output.c_str());
    return nullptr;
  }
  // Goes through reader_ because CopyFrame takes its data and format from there.
  reader_->setFileName(output.c_str());
  const int read = reader_->readImage();
  ::unlink(output.c_str());
  if (read < 0) return nullptr;
  T* frame = CopyFrame(w, h);
  if (frame == nullptr || !Remeasure(frame, w, h, dx, dy, gx, gy)) return nullptr;
  return frame;
}

// The tool is started in the run folder, where the numbered bitmaps are and where its result is
// looked for. Success means a normal exit with status 0; death by a signal counts as failure.
template <typename T>
bool CMosaicOneScantpl<T>::RunEnhance() {
  const std::string tool = systemFolder_ + "/Enhance";
  const std::vector<std::string> arguments = {
      tool, "-d", "2", "-f", systemFolder_ + "/pyrg.fir", "-s", std::to_string(scale_),
      "-n", "0",  "4"};
  pid_t pid = 0;
  if (orv::launch::SpawnWaitable(tool, arguments, &pid, folder_->path()) != 0) return false;
  int status = 0;
  if (!orv::launch::WaitForChild(pid, -1, &status)) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

template <typename T>
int CMosaicOneScantpl<T>::ReEstimateMotion(const T* prev, int pw, int ph, const T* cur, int cw,
                                           int ch, int channels, int& dx, int& dy, int gx, int gy) {
  std::unique_ptr<CMotionEst> est(new (std::nothrow) CMotionEst(1, 0, 0.0, 0, 1, bits_, buffers_));
  if (!est) return kStitchNoMemory;
  int levels = 0;
  // Counts the halvings needed to bring the larger scale down to 1 or below: 4 takes two levels, 3
  // also takes two (3, 1.5, 0.75), and 1 takes none.
  for (double s = std::max(scaleW_, scaleH_); s > 1.0; s /= 2.0) ++levels;
  est->set_finalsamplelevel(levels);
  est->set_endestimatelevel(0);
  est->set_refinemotion(1);
  // The known move is scaled up as the first guess: 10 pixels at scale 4 start the search at 40.
  double x = gx * scaleW_, y = gy * scaleH_;
  const int r = est->DownSampleProcess(prev, pw, ph, cur, cw, ch, x, y, 0, channels);
  dx = RoundEngine(x);
  dy = RoundEngine(y);
  return r;
}

// Copies the reader's frame into work_ and removes the row padding there, leaving the reader's
// data unchanged. The result belongs to this object and is overwritten by the next call. Format
// and channel count are taken from the reader each time, as an enhanced frame arrives in the
// format of the tool's bitmap.
template <typename T>
T* CMosaicOneScantpl<T>::CopyFrame(int& w, int& h) {
  format_ = reader_->getDataFormat();
  channels_ = reader_->getColorPlanes();
  w = reader_->getWidth();
  h = reader_->getHeight();
  if (channels_ <= 0 || w <= 0 || h <= 0 || reader_->getBitsPerPixel() / channels_ != bits_)
    return nullptr;
  std::uint32_t size = 0;
  const void* data = reader_->getData(&size);
  const std::size_t stored = static_cast<std::size_t>(RowSamplesOfFormat(format_, w, channels_)) *
                             static_cast<std::size_t>(h) * sizeof(T);
  // Guards the copy below against a reader that holds less than its stated dimensions need.
  if (data == nullptr || size < stored) return nullptr;
  // The block only grows during a scan. workBytes_ counts the padded size, because the padded rows
  // are copied in before they are packed.
  if (workBytes_ < stored) {
    if (work_ != nullptr) buffers_->mosaic_delete(work_);
    work_ = static_cast<T*>(buffers_->mosaic_new(stored));
    workBytes_ = work_ == nullptr ? 0 : stored;
    if (work_ == nullptr) return nullptr;
  }
  std::memcpy(work_, data, stored);
  if (FormatPadsRows(format_) && w % 4 != 0) fixbmpdata(work_, w, h, channels_, 1);
  return work_;
}

// Measures the frame against the last one seen here, then keeps a copy for the next call. The copy
// is needed because frame lies in work_, which GetNextImage goes on to crop and correct and later
// reuses. Both sides of the comparison are therefore uncropped, unwarped and without gain.
template <typename T>
bool CMosaicOneScantpl<T>::Remeasure(const T* frame, int w, int h, int& dx, int& dy, int gx,
                                     int gy) {
  const std::size_t bytes = static_cast<std::size_t>(w) * h * channels_ * sizeof(T);
  if (havePrev_) {
    if (ReEstimateMotion(prev_, prevW_, prevH_, frame, w, h, channels_, dx, dy, gx, gy) < 0)
      return false;
  } else {
    // There is nothing to compare the first frame with, so it defines the origin.
    dx = dy = 0;
  }
  if (prev_ != nullptr &&
      static_cast<std::size_t>(prevW_) * prevH_ * channels_ * sizeof(T) < bytes) {
    buffers_->mosaic_delete(prev_);
    prev_ = nullptr;
  }
  if (prev_ == nullptr) prev_ = static_cast<T*>(buffers_->mosaic_new(bytes));
  if (prev_ == nullptr) return false;
  std::memcpy(prev_, frame, bytes);
  prevW_ = w;
  prevH_ = h;
  havePrev_ = true;
  return true;
}

template <typename T>
T* CMosaicOneScantpl<T>::GetNextImage(int i, const double* times, const int* ids, const GAIN* g0,
                                      const GAIN* g1, const GAIN* g2, int fileCount,
                                      const char (*files)[260], int& w, int& h, int& dx, int& dy,
                                      const int* dxs, const int* dys, const int* widths,
                                      const int* heights) {
  // Gives up the previous frame's data before another is loaded.
  reader_->Dispose();
  T* frame = nullptr;
  if (scale_ != 1) {
    // Enhancement reads a video, so the first file is used with a time, whatever the number of
    // files.
    frame = GetNextEnhanceImage(files[0], times[i], w, h, dx, dy, dxs[i], dys[i]);
    if (frame == nullptr) return nullptr;
  } else {
    if (fileCount > 1) {
      // An identifier outside the file list names no frame.
      if (ids[i] < 0 || ids[i] >= fileCount) return nullptr;
      reader_->setFileName(files[ids[i]]);
    } else {
      reader_->setFileName(files[0]);
      reader_->setTime(times[i]);
    }
    if (reader_->readImage() < 0) return nullptr;
    frame = CopyFrame(w, h);
    // A frame smaller than the one its move was measured on is refused.
    if (frame == nullptr || w < widths[i] || h < heights[i]) return nullptr;
    // Larger on both sides means the earlier measurement used a reduced frame: 3840 against a
    // recorded 1920 gives a scale of 2. The recorded move is then too coarse and only guides a new
    // one.
    if (w > widths[i] && h > heights[i]) {
      scaleW_ = static_cast<double>(w) / widths[i];
      scaleH_ = static_cast<double>(h) / heights[i];
      if (!Remeasure(frame, w, h, dx, dy, dxs[i], dys[i])) return nullptr;
    } else {
      dx = dxs[i];
      dy = dys[i];
    }
  }

  T* warped = nullptr;
  const T* source = frame;
  if (projection_ == 1) {
    warped = static_cast<T*>(
        buffers_->mosaic_new(static_cast<std::size_t>(w) * h * channels_ * sizeof(T)));
    if (warped == nullptr) return nullptr;
    CWarp().cylinderwarp(frame, w, h, warped, channels_);
    source = warped;
  }
  const int mc = Margin(scaleW_), mr = Margin(scaleH_);
  // Cuts off the border and, after a warp, also brings the pixels back into frame, which is why a
  // warp takes this path even with no margin.
  if (mc > 0 || mr > 0 || projection_ == 1) {
    const int cw = w - 2 * mc, ch = h - 2 * mr;
    const std::size_t row = static_cast<std::size_t>(cw) * channels_;
    // When source is frame itself, rows move towards the start of the same buffer. Going from the
    // top down reads a row before it can be overwritten, and memmove allows for a row overlapping
    // its own target.
    for (int y = 0; y < ch; ++y)
      std::memmove(frame + y * row,
                   source + (static_cast<std::size_t>(y + mr) * w + mc) * channels_,
                   row * sizeof(T));
    w = cw;
    h = ch;
  }
  if (warped != nullptr) buffers_->mosaic_delete(warped);
  if (intensity_ == 1 && g0 != nullptr && g1 != nullptr && g2 != nullptr) {
    // AdjustGain takes the three gains first and then the three offsets. The correction follows
    // the crop, so border pixels are not processed.
    const double block[6] = {g0[i].gain,   g1[i].gain,   g2[i].gain,
                             g0[i].offset, g1[i].offset, g2[i].offset};
    CCorrectInten(bits_, buffers_).AdjustGain(frame, w, h, format_, block);
  }
  return frame;
}

template <typename T>
int CMosaicOneScantpl<T>::InitStitchImage(const T* frame, int w, int h) {
  if (buffers_ == nullptr) return kStitchNoMemory;
  const int bytesPerPixel = channels_ * static_cast<int>(sizeof(T));
  mosaic_ = static_cast<T*>(
      singleScan_ == 1 ? buffers_->GetBuffer(mw_, mh_, bytesPerPixel)
                       : buffers_->mosaic_new(iImageBuffer::BlockBytes(mw_, mh_, bytesPerPixel)));
  if (mosaic_ == nullptr) return kStitchNoMemory;
  const std::size_t pixels = static_cast<std::size_t>(mw_) * mh_;
  // Starts with the largest sample value, so areas that no frame covers stay at full brightness.
  std::fill(mosaic_, mosaic_ + pixels * channels_, static_cast<T>(maximum_));
  // The mask is skipped only for a known direction when this scan holds the whole sequence: of 10
  // frames, starting at 0 with 10 needs none, while starting at 0 with 6 does.
  const bool noMask = direction_ != 0 && firstFrame_ == 0 && firstFrame_ + frames_ >= totalFrames_;
  if (!noMask) {
    mask_ = static_cast<unsigned char*>(buffers_->mosaic_new(pixels));
    if (mask_ == nullptr) return kStitchNoMemory;
    std::memset(mask_, 0, pixels);
  }
  // Elements 0 and 3 are the x and y shift of the first frame, so the size estimate must have run
  // before this.
  const double* first = warp_->get_firstframe_transform();
  const int px = static_cast<int>(first[0]), py = static_cast<int>(first[3]);
  // The mosaic's sides are rounded down to multiples of 16, so the frame can stick out: 100
  // columns at 0 in a mosaic of 96 are copied as 0 to 95.
  const int x0 = std::max(px, 0), x1 = std::min(px + w - 1, mw_ - 1);
  const int y0 = std::max(py, 0), y1 = std::min(py + h - 1, mh_ - 1);
  // The test on x0 and x1 keeps an empty overlap from becoming a huge unsigned length.
  for (int y = y0; y <= y1 && x0 <= x1; ++y) {
    std::memcpy(mosaic_ + (static_cast<std::size_t>(y) * mw_ + x0) * channels_,
                frame + (static_cast<std::size_t>(y - py) * w + x0 - px) * channels_,
                static_cast<std::size_t>(x1 - x0 + 1) * channels_ * sizeof(T));
    if (mask_ != nullptr)
      std::memset(mask_ + static_cast<std::size_t>(y) * mw_ + x0, 1,
                  static_cast<std::size_t>(x1 - x0 + 1));
  }
  double* last = warp_->get_lastframe_transform();
  // The first frame is also the latest one pasted, so the next move is applied from its position.
  last[0] = px;
  last[3] = py;
  const int box[4] = {x0, x1, y0, y1};
  warp_->StartPatch(box, used_);
  return kStitchOK;
}

// PasteNext reports in X and Y where the frame landed, and the covered area is then widened by
// that position.
template <typename T>
int CMosaicOneScantpl<T>::StitchImage(const T* frame, int w, int h, int dx, int dy) {
  double X = 0, Y = 0;
  const int r = warp_->PasteNext(frame, w, h, mosaic_, mask_, mw_, mh_, dx, dy, X, Y);
  if (r < 0) return r;
  UpdateCoveredArea(used_, direction_, mw_, mh_, X, Y, w, h, warp_->getBlendBound());
  return r;
}

template <typename T>
void CMosaicOneScantpl<T>::EndScan() {
  reader_->Dispose();
  if (prev_ != nullptr) buffers_->mosaic_delete(prev_);
  prev_ = nullptr;
  havePrev_ = false;
  if (work_ != nullptr) buffers_->mosaic_delete(work_);
  work_ = nullptr;
  workBytes_ = 0;
  // The transforms live inside warp_, so they are copied out before it is destroyed.
  std::memcpy(first_, warp_->get_firstframe_transform(), sizeof first_);
  std::memcpy(last_, warp_->get_lastframe_transform(), sizeof last_);
  warp_.reset();
  folder_.reset();
}

template <typename T>
int CMosaicOneScantpl<T>::RunMosaicOneScan(int frames, const int* widths, const int* heights,
                                           const double* times, const int* ids, const GAIN* g0,
                                           const GAIN* g1, const GAIN* g2, const int* dxs,
                                           const int* dys, int direction, int fileCount,
                                           const char (*files)[260]) {
  frames_ = frames;
  direction_ = direction;
  int w = 0, h = 0, dx = 0, dy = 0;
  const T* frame = GetNextImage(0, times, ids, g0, g1, g2, fileCount, files, w, h, dx, dy, dxs, dys,
                                widths, heights);
  if (frame == nullptr) return kStitchFirstFrameUnreadable;
  warp_.reset(new (std::nothrow)
                  CWarpStitchTrans2(format_, channels_, blendMode_, direction_, bits_, buffers_));
  if (!warp_) return kStitchNoMemory;

  // Sizes are computed from the recorded widths with the same scale and margins that GetNextImage
  // applies, so they describe the cropped frames: 1920 at scale 1 with a margin of 4 gives 1912.
  const int mc = Margin(scaleW_), mr = Margin(scaleH_);
  int mw = RoundEngine(scaleW_ * widths[0]) - 2 * mc;
  int mh = RoundEngine(scaleH_ * heights[0]) - 2 * mr;
  int sumX = 0, sumY = 0;
  for (int i = 1; i < frames; ++i) {
    sumX += RoundEngine(scaleW_ * dxs[i]);
    sumY += RoundEngine(scaleH_ * dys[i]);
    const int fw = RoundEngine(scaleW_ * widths[i]) - 2 * mc;
    const int fh = RoundEngine(scaleH_ * heights[i]) - 2 * mr;
    warp_->EstSizeTrans(mw, mh, fw, fh, sumX, sumY);
    mw = warp_->get_mosaicw();
    mh = warp_->get_mosaich();
    // A negative sum means the frame lies beyond the left edge, and the origin moves to it. After
    // -30 the sum restarts at 0, so a following move of 10 is counted from the new edge.
    if (sumX < 0) sumX = 0;
    if (sumY < 0) sumY = 0;
  }
  // Rounds down to multiples of 16, with 16 as the least: 1000 becomes 992 and 9 becomes 16. The
  // warp is given the rounded size so that it works with the dimensions of the allocated mosaic.
  mw_ = mw / 16 * 16;
  mh_ = mh / 16 * 16;
  if (mw_ <= 0) mw_ = 16;
  if (mh_ <= 0) mh_ = 16;
  warp_->set_mosaicw(mw_);
  warp_->set_mosaich(mh_);

  int r = InitStitchImage(frame, w, h);
  // Failures up to this point skip EndScan; the frame buffers they leave behind are released by
  // the destructor.
  if (r < 0) return r;
  if (callback_ != nullptr) {
    const int c = callback_(mosaic_, mw_, mh_, channels_, firstFrame_, context_);
    if (c < 0) r = c;
  }
  for (int i = 1; i < frames && r >= 0; ++i) {
    // Polled before a frame is loaded, so what has been pasted so far remains available after a
    // cancel.
    if (status_.load(std::memory_order_relaxed) == kStitchCancelled) {
      r = kStitchCancelled;
      break;
    }
    frame = GetNextImage(i, times, ids, g0, g1, g2, fileCount, files, w, h, dx, dy, dxs, dys,
                         widths, heights);
    // Unlike an unreadable first frame, a later one just ends the scan, and the partial mosaic is
    // returned with the result so far.
    if (frame == nullptr) break;
    const int s = StitchImage(frame, w, h, dx, dy);
    if (s < 0) {
      r = s;
      break;
    }
    if (callback_ != nullptr) {
      const int c = callback_(mosaic_, mw_, mh_, channels_, firstFrame_ + i, context_);
      // The callback's value becomes the result: a negative one stops the loop before the next
      // frame, and the last one is what the caller receives.
      r = c;
    }
  }
  EndScan();
  return r;
}

template class CMosaicOneScantpl<unsigned char>;
template class CMosaicOneScantpl<unsigned short>;

}  // namespace orv::stitch
