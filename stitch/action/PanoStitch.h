#pragma once
// PanoStitch: drives one stitch. It gives the mosaic engine the image
// files (read through MacImageReader), forwards the engine's progress to
// the controller (render_cbDLL), crops the finished mosaic, hands the
// controller a PanoBitmap of the cropped panorama, writes the preview JPEG
// and posts the outcome on the default notification centre:
// "StitchCancelled" and "StitchFailed" (sender: the controller) or
// "StitchDone" (sender: this worker).
//
// Paths are held in 260-byte buffers: a path of 260 bytes or more is
// refused (InitStitchParams answers false; Stitch then fails with
// "StitchFailed"). The controller reaches the callback as an intptr_t.
// The engine, with the reader and buffers it uses, lives while this worker
// or any PanoBitmap over its pixels does, then goes.
//
// Make it with std::make_shared (it posts itself as a notification's
// sender). Stitch runs on the caller's thread; the engine calls back on it.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NSObject.h"
#include "stitch/action/PanoStitchController.h"
#include "stitch/engine/ImageBuffer.h"
#include "stitch/engine/ImageIO.h"
#include "stitch/engine/MosaicAPI.h"

namespace orv::stitch {

inline constexpr char kStitchDoneNotification[] = "StitchDone";
inline constexpr char kStitchFailedNotification[] = "StitchFailed";
inline constexpr char kStitchCancelledNotification[] = "StitchCancelled";

// The engine's progress callback: sends Progress with a, b, c, d to the
// controller whose address is `context`; its answer (0 go on, -10 cancel).
int render_cbDLL(void* unused, int a, int b, int c, int d, std::intptr_t context);

class PanoStitch : public NSObject {
 public:
  static constexpr std::size_t kPathBytes = 260;
  using PathBuffer = std::array<char, kPathBytes>;

  PanoStitch();
  ~PanoStitch() override;
  std::string ClassName() const override { return "PanoStitch"; }

  void InitStitcher();
  // width: columns, height: rows. False when a path does not fit its
  // buffer (nothing is kept then).
  bool InitStitchParams(int width, int height, int numFiles, const std::vector<std::string>& files,
                        const std::string& outputFilename);
  bool SetFileNamesBasedOnArray(const std::vector<std::string>& files);
  // 0 on success, -1 on any failure or cancel.
  int Stitch(PanoStitchController& controller);

  // For tests: what the last Stitch did.
  const std::string& tempFilePath() const { return tempFilePath_; }
  bool readerInBitmapMode() const { return bitmapMode_; }
  int croppedWidth() const { return cropW_; }
  int croppedHeight() const { return cropH_; }
  int mosaicWidth() const { return mosaicW_; }
  int mosaicHeight() const { return mosaicH_; }

  // The engine a stitch of `columns` x `rows` files makes, reading through
  // `reader` with memory from `buffers` (both outlive it); null when none
  // stitches that grid. The default makes RowEngine for one row and
  // GridEngine for more; tests give their own.
  using EngineMaker = std::function<std::unique_ptr<CMosaicAPI>(
      iImageBuffer* buffers, iImageIO* reader, int columns, int rows)>;
  static void SetEngineMaker(EngineMaker maker);
  // The row facade (one row only) and the grid facade (rows x columns,
  // row after row), each set up as the worker stitches.
  static std::unique_ptr<CMosaicAPI> RowEngine(iImageBuffer* buffers, iImageIO* reader, int columns,
                                               int rows);
  static std::unique_ptr<CMosaicAPI> GridEngine(iImageBuffer* buffers, iImageIO* reader,
                                                int columns, int rows);

  // Rows exchanged top for bottom through a scratch row, and bytes 0 and 2
  // of every 3-byte pixel swapped, in place.
  static void FlipData(std::uint8_t* pixels, std::size_t rowBytes, int rows);

 private:
  struct Engine;

  int Fail(PanoStitchController& controller, const char* name);
  bool AutoCrop();

  std::uint8_t* finalStitch_ = nullptr;
  std::vector<PathBuffer> fileNames_;
  std::string tempFilePath_;
  float overlap_ = 0.33f;
  int stitchQuality_ = 9;
  int nFiles_ = 0;
  int onePass_ = 0;
  int fileFormat_ = 3;
  int dataFormat_ = 3;
  int width_ = 0;
  int height_ = 0;
  bool paramsValid_ = false;
  std::shared_ptr<Engine> engine_;
  std::string outputFilename_;
  bool bitmapMode_ = false;
  int mosaicW_ = 0, mosaicH_ = 0, cropW_ = 0, cropH_ = 0;
};

}  // namespace orv::stitch
