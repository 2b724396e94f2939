#pragma once
// CMosaicAPI: the mosaic engine's operation set and its depth-neutral
// face. It holds one CMosaicAPItpl, of unsigned short samples for 16 bits
// per sample and of unsigned char otherwise, and forwards to it; frames are
// void* of that sample type. The facades of a row or grid of frames derive
// from it and hold no engine of their own (the protected constructor).
//
// One thread drives it; CancelMakeFinalImage may come from another.

#include "stitch/engine/ImageBuffer.h"
#include "stitch/engine/ImageIO.h"
#include "stitch/engine/MosaicOneScantpl.h"

#include <memory>

namespace orv::stitch {

template <typename T>
class CMosaicAPItpl;

class CMosaicAPI {
 public:
  // mode (1 frame sequence, 2 row of photographs), data format code,
  // projection (1 cylinder), buffer service, reader, bits per sample.
  CMosaicAPI(int mode, int format, int projection, iImageBuffer* buffers, iImageIO* reader,
             int bitsPerSample);
  CMosaicAPI(const CMosaicAPI&) = delete;
  CMosaicAPI& operator=(const CMosaicAPI&) = delete;
  virtual ~CMosaicAPI();

  virtual int InitImageParam(int direction, double overlap, int onePass, int blendMode,
                             int frameCount, int intensityCorrection);
  int ProcNewFrame(void* frame, double time, int w, int h, int& dx, int& dy, void* callback);
  virtual void set_refinemotionInit(int flag);
  // 0, or -103 for a non-zero setting while refine motion is off.
  virtual int set_refinemotionFrame(int setting);
  // files: one 260-byte name per frame. One-pass: 0 at once; -12 without a
  // frame list; else the frame list's run.
  virtual int MakeFinalImage(const char (*files)[260], MosaicProgress callback,
                             std::intptr_t context, int option);
  virtual void* GetMosaicImage(int& w, int& h, int& planes);
  virtual void CancelMakeFinalImage();
  virtual int AutoCrop(int& x, int& y, int& w, int& h, int option);
  virtual void SaveClock(int v);
  virtual void setSystemDir(const char* path);

  CMosaicAPItpl<unsigned char>* engine8() const { return e8_.get(); }
  CMosaicAPItpl<unsigned short>* engine16() const { return e16_.get(); }

 protected:
  // No engine: for the facades deriving from this class.
  CMosaicAPI(iImageBuffer* buffers, iImageIO* reader, int bitsPerSample);

  int mode_ = 0;
  int format_ = 0;
  int projection_ = 0;
  iImageIO* reader_;
  iImageBuffer* buffers_;
  int depth_;

 private:
  template <typename F>
  auto With(F&& f) const;

  std::unique_ptr<CMosaicAPItpl<unsigned char>> e8_;
  std::unique_ptr<CMosaicAPItpl<unsigned short>> e16_;
};

}  // namespace orv::stitch
