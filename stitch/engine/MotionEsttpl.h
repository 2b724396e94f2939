#pragma once
// CMotionEsttpl: the integer translation of a new frame on the reference
// frame, found on an image pyramid by repeated halving: a window of
// candidates on the coarsest level with a mean-absolute-difference cost
// (brightness offsets compensated there on request), then a window of one
// pixel around the doubled result on every finer level.
//
// T is unsigned char (8-bit) or unsigned short (16-bit). The four frame
// buffers are owned and given back through the buffer service, which must
// outlive the object. One thread estimates; Cancel (the facade's) may
// write -10 into the status from another, read between pyramid levels.

#include "stitch/engine/ImageBuffer.h"

#include <atomic>
#include <cstdint>

namespace orv::stitch {

template <typename T>
class CMotionEsttpl {
 public:
  // mode 1: frame sequence, 2: row of photographs. direction: 1 right, 2
  // left, 3 below, 4 above, 0 unknown. overlap: the expected fraction, 0 when
  // unknown. colourMatching 0 matches three-channel frames on their
  // intensity.
  CMotionEsttpl(int mode, int direction, double overlap, int gainCompensation, int colourMatching,
                int bitsPerSample, iImageBuffer* buffers);
  CMotionEsttpl(const CMotionEsttpl&) = delete;
  CMotionEsttpl& operator=(const CMotionEsttpl&) = delete;
  virtual ~CMotionEsttpl();

  // The current-frame buffer the caller fills with the next frame (the same
  // block for every frame until setRefFrame hands it on). Null when the
  // channel count differs from the reference's or memory runs out.
  T* allocBuffer(int width, int height, int channels);
  // The current frame becomes the reference.
  void setRefFrame();
  // A new half-size image, or null; the half size in hw, hh.
  T* DownSampling(const T* img, int w, int h, int& hw, int& hh, int channels);
  // Mean absolute sample difference of two rectangles, in 1/100000.
  std::uint64_t CalcDiff(const T* a, int rowA, int colA, int wA, const T* b, int rowB, int colB,
                         int wB, int rows, int cols, int channels) const;
  // One brightness offset per candidate (dy outer, dx inner). 0 or -12.
  int CalGainAdjust(const T* a, int hA, int wA, const T* b, int hB, int wB, int dyLo, int dyHi,
                    int dxLo, int dxHi, int channels, int* table);
  // One candidate. 0, -1005 (overlap too small) or -12.
  int EstimateTranslateLoop(const T* a, int wA, int hA, const T* b, int wB, int hB, int dy, int dx,
                            int& bestDx, int& bestDy, int channels, int offset,
                            std::uint64_t& bestCost);
  // The window of one level. 0, -12 or -108.
  int EstimateTranslate(const T* a, int wA, int hA, const T* b, int wB, int hB, double& dx,
                        double& dy, int level, int channels);
  // The coarse-to-fine recursion from `level`.
  int DownSampleProcess(const T* a, int wA, int hA, const T* b, int wB, int hB, double& dx,
                        double& dy, int level, int channels);
  // Estimates the current frame on the reference: 2 no reference yet, 1 a
  // new reference is due (always in mode 2), 0 the frame stays on the
  // reference (mode 1), or a negative code. dx, dy: the move since the
  // previous frame (in: the caller's translation for refine settings).
  int ProcNewFrame(int& dx, int& dy);

  // Fields the facade reads and writes.
  int coarsestLevel = 0;
  int lastSearchedLevel = 0;
  int refineMotion = 0;
  int translationX = 0;
  int translationY = 0;
  int previousX = 0;
  int previousY = 0;
  int predictedX = 0;
  int predictedY = 0;
  T* refFrame = nullptr;
  T* refIntensity = nullptr;
  T* curFrame = nullptr;
  T* curIntensity = nullptr;
  int refW = 0;
  int refH = 0;
  int curW = 0;
  int curH = 0;
  int frameCounter = 0;
  int channels = 0;
  const int mode;
  const int direction;
  const double overlap;
  const int gainCompensation;
  const int colourMatching;
  const int sampleMaximum;
  iImageBuffer* const buffers;
  std::atomic<int> status{0};
  double overlapAdjust = 1.0;

 private:
  T* NewSamples(std::size_t samples);
  void Release(T*& block);
};

extern template class CMotionEsttpl<unsigned char>;
extern template class CMotionEsttpl<unsigned short>;

}  // namespace orv::stitch
