/*
 * Runs a stitch from file names to a preview JPEG, in one pass on the calling thread.
 * InitStitchParams must accept the job first; Stitch then builds an Engine, lets it read and join
 * the images, crops the mosaic, and reorders the remaining pixels in place. The controller's
 * bitmap and the JPEG writer both look at those same engine pixels, so the order of crop, flip and
 * hand-over matters. Failures go through Fail, which posts a notification and gives the -1 that
 * Stitch returns.
 */
#include "stitch/action/PanoStitch.h"

#include <unistd.h>

#include <cctype>
#include <cstring>
#include <mutex>
#include <random>

#include "actions/runtime/AppUtils.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "stitch/action/MacImageReader.h"
#include "stitch/action/MacImageWriter.h"
#include "stitch/engine/C1xNapi.h"
#include "stitch/engine/EngineTypes.h"
#include "stitch/engine/MxNapi.h"

namespace orv::stitch {

namespace {

// One row goes through the row facade as it always has; a grid through
// the grid facade, which stitches each row and joins the rows.
std::unique_ptr<CMosaicAPI> DefaultEngine(iImageBuffer* buffers, iImageIO* reader, int columns,
                                          int rows) {
  if (rows == 1) return PanoStitch::RowEngine(buffers, reader, columns, rows);
  return PanoStitch::GridEngine(buffers, reader, columns, rows);
}

std::mutex gMakerLock;
PanoStitch::EngineMaker gMaker = DefaultEngine;

void Post(const char* name, const std::shared_ptr<NSObject>& sender) {
  NSNotificationCenter::DefaultCenter().PostNotificationName(name, sender);
}

void RemoveIfThere(const std::string& path) {
  if (!path.empty()) ::unlink(path.c_str());
}

}  // namespace

// Stitch put the address in as a PanoStitchController pointer, so it is cast back to exactly that
// type. A zero context answers 0, which lets the engine go on.
int render_cbDLL(void*, int a, int b, int c, int d, std::intptr_t context) {
  auto* controller = reinterpret_cast<PanoStitchController*>(context);
  return controller != nullptr ? controller->Progress(a, b, c, d) : 0;
}

// The engine with what it uses; members go in reverse order, the engine
// first.
struct PanoStitch::Engine {
  iImageBuffer buffers;
  MacImageReader reader;
  std::unique_ptr<CMosaicAPI> api;
};

std::unique_ptr<CMosaicAPI> PanoStitch::RowEngine(iImageBuffer* buffers, iImageIO* reader,
                                                  int columns, int rows) {
  if (rows != 1) return nullptr;
  auto api = std::make_unique<C1xNapi>(0, buffers, reader, 8);
  if (api->InitImageParam(1, 0.0, 0, 9, columns, 1) < 0) return nullptr;
  return api;
}

std::unique_ptr<CMosaicAPI> PanoStitch::GridEngine(iImageBuffer* buffers, iImageIO* reader,
                                                   int columns, int rows) {
  if (rows < 1 || columns < 1) return nullptr;
  auto api = std::make_unique<CMxNapi>(0, buffers, reader, 8);
  // The grid is flattened for this call: 3 rows of 4 columns are announced as 12 images, and
  // InitGridParam then gives the shape.
  if (api->InitImageParam(1, 0.0, 0, 9, rows * columns, 1) < 0) return nullptr;
  if (api->InitGridParam(0.0, 0.0, rows, columns, nullptr, 1) < 0) return nullptr;
  return api;
}

// An empty maker restores DefaultEngine, so gMaker can be called without a test for emptiness.
void PanoStitch::SetEngineMaker(EngineMaker maker) {
  std::lock_guard<std::mutex> lock(gMakerLock);
  gMaker = maker ? std::move(maker) : EngineMaker(DefaultEngine);
}

PanoStitch::PanoStitch() { InitStitcher(); }

PanoStitch::~PanoStitch() = default;

void PanoStitch::InitStitcher() {
  outputFilename_.clear();
  width_ = height_ = nFiles_ = 0;
  fileNames_.clear();
  paramsValid_ = false;
}

bool PanoStitch::SetFileNamesBasedOnArray(const std::vector<std::string>& files) {
  // nFiles_ must be set before this: it fixes how many names are taken. Extra entries in files are
  // ignored, fewer are refused. The names are built aside, so a refusal here leaves fileNames_ as
  // it was.
  std::vector<PathBuffer> names(static_cast<std::size_t>(nFiles_ > 0 ? nFiles_ : 0), PathBuffer{});
  if (files.size() < names.size()) return false;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The terminator needs a byte too: 259 characters fill the 260-byte buffer, 260 do not fit.
    if (files[i].size() >= kPathBytes) return false;
    std::memcpy(names[i].data(), files[i].c_str(), files[i].size() + 1);
  }
  fileNames_ = std::move(names);
  return true;
}

bool PanoStitch::InitStitchParams(int width, int height, int numFiles,
                                  const std::vector<std::string>& files,
                                  const std::string& outputFilename) {
  width_ = width;
  height_ = height;
  nFiles_ = numFiles;
  onePass_ = 0;
  overlap_ = 0.33f;
  stitchQuality_ = 9;
  paramsValid_ =
      numFiles > 0 && SetFileNamesBasedOnArray(files) && outputFilename.size() < kPathBytes;
  if (!paramsValid_) fileNames_.clear();
  outputFilename_ = outputFilename;
  return paramsValid_;
}

// The controller must be held by a shared_ptr, since shared_from_this supplies the notification's
// sender.
int PanoStitch::Fail(PanoStitchController& controller, const char* name) {
  Post(name, controller.shared_from_this());
  return -1;
}

int PanoStitch::Stitch(PanoStitchController& controller) {
  controller.SetStitchInProgress(true);
  controller.DisableAllButtons();
  bitmapMode_ = false;
  mosaicW_ = mosaicH_ = cropW_ = cropH_ = 0;
  finalStitch_ = nullptr;

  const std::string cache = orv::actions::AppUtils::cacheFolderPath();
  if (cache.empty() || !controller.ValidateAndCreatePath(cache))
    return Fail(controller, kStitchFailedNotification);
  std::random_device random;
  tempFilePath_ = cache + "/" + std::to_string(random() & 0x7fffffff) + ".bmp";
  if (!paramsValid_ || tempFilePath_.size() >= kPathBytes)
    return Fail(controller, kStitchFailedNotification);

  auto engine = std::make_shared<Engine>();
  MacImageWriter writer;
  writer.setController(&controller);
  MacImageReader& reader = engine->reader;
  reader.InitParams();
  // paramsValid_ has been checked above, so at least one name exists.
  const char* first = fileNames_[0].data();
  const std::size_t firstLength = std::strlen(first);
  // Looks at the third character from the end: in "a.bmp" (length 5) that is index 2, the b. Names
  // under three characters are passed over, as the unsigned index would wrap below zero.
  if (firstLength >= 3 && std::toupper(static_cast<unsigned char>(first[firstLength - 3])) == 'B') {
    reader.setBitmap();
    bitmapMode_ = true;
  }
  fileFormat_ = dataFormat_ = 3;
  reader.setFileFormat(fileFormat_);
  reader.setDataFormat(dataFormat_);

  // Every cell needs its file: 4 columns by 2 rows go with 8 files.
  if (width_ <= 0 || height_ <= 0 || width_ * height_ != nFiles_)
    return Fail(controller, kStitchFailedNotification);
  {
    // The lock is held while the maker runs, so a maker must not call SetEngineMaker itself.
    std::lock_guard<std::mutex> lock(gMakerLock);
    engine->api = gMaker(&engine->buffers, &reader, width_, height_);
  }
  if (!engine->api) return Fail(controller, kStitchFailedNotification);
  engine_ = engine;

  // The controller travels to render_cbDLL as the callback's context.
  const int r =
      engine->api->MakeFinalImage(reinterpret_cast<const char(*)[260]>(fileNames_.data()),
                                  render_cbDLL, reinterpret_cast<std::intptr_t>(&controller), 0);
  if (r < 0)
    return Fail(controller,
                r == kStitchCancelled ? kStitchCancelledNotification : kStitchFailedNotification);

  int planes = 0;
  finalStitch_ =
      static_cast<std::uint8_t*>(engine->api->GetMosaicImage(mosaicW_, mosaicH_, planes));
  reader.Dispose();
  if (finalStitch_ == nullptr || planes != 3) return Fail(controller, kStitchFailedNotification);

  controller.DisableCancel();
  // The crop counts rows as the mosaic stores them (bottom row first): crop
  // first, then turn the cropped panorama top row first, RGB.
  AutoCrop();
  FlipData(finalStitch_, static_cast<std::size_t>(cropW_) * 3, cropH_);
  writer.InitParams();
  writer.setFileFormat(fileFormat_);
  writer.setData(finalStitch_,
                 static_cast<std::uint32_t>(static_cast<std::size_t>(cropW_) * cropH_ * 3), 0);
  writer.setBitsPerPixel(24);
  writer.setColorPlanes(3);
  writer.setWidth(cropW_);
  writer.setHeight(cropH_);
  RemoveIfThere(tempFilePath_);

  // An empty crop gives the controller no bitmap; writeImageAsJPG then refuses the zero size and
  // the stitch ends as failed.
  if (cropW_ != 0 && cropH_ != 0) {
    PanoBitmap bitmap;
    bitmap.pixels = finalStitch_;
    bitmap.width = cropW_;
    bitmap.height = cropH_;
    bitmap.bytesPerRow = static_cast<std::size_t>(cropW_) * 3;
    // Shares the whole engine, so the pixels outlast this worker as well as a later Stitch, which
    // replaces engine_.
    bitmap.owner = engine;
    controller.setImageRepresentation(bitmap);
  }
  controller.setPreviewImageFilePath(outputFilename_);
  controller.setCompressionFactor(controller.compressionFactor());

  const int saved = writer.writeImageAsJPG(outputFilename_.c_str());
  writer.Dispose();
  if (saved < 0) return Fail(controller, kStitchFailedNotification);
  RemoveIfThere(tempFilePath_);
  Post(kStitchDoneNotification, shared_from_this());
  controller.stitchCompleted();
  return 0;
}

bool PanoStitch::AutoCrop() {
  int left = 0, top = 0;
  cropW_ = mosaicW_;
  cropH_ = mosaicH_;
  // The offsets are dropped afterwards: Stitch reads the kept rows from the mosaic's first byte,
  // packed at cropW_ x 3.
  engine_->api->AutoCrop(left, top, cropW_, cropH_, 1);
  // An answer outside the mosaic becomes an empty crop: 810 x 200 from an 800 x 200 mosaic gives 0
  // x 0, which Stitch reports as a failure.
  if (cropW_ < 0 || cropH_ < 0 || cropW_ > mosaicW_ || cropH_ > mosaicH_) cropW_ = cropH_ = 0;
  engine_->reader.Dispose();
  return cropW_ != 0 && cropH_ != 0;
}

void PanoStitch::FlipData(std::uint8_t* pixels, std::size_t rowBytes, int rows) {
  if (pixels == nullptr || rows <= 0 || rowBytes == 0) return;
  std::vector<std::uint8_t> scratch(rowBytes);
  // With 5 rows, 0 and 4 then 1 and 3 trade places, and the middle row stays.
  for (int r = 0; r < rows / 2; ++r) {
    std::uint8_t* a = pixels + rowBytes * static_cast<std::size_t>(r);
    std::uint8_t* b = pixels + rowBytes * static_cast<std::size_t>(rows - 1 - r);
    std::memcpy(scratch.data(), a, rowBytes);
    std::memcpy(a, b, rowBytes);
    std::memcpy(b, scratch.data(), rowBytes);
  }
  for (int r = 0; r < rows; ++r) {
    std::uint8_t* row = pixels + rowBytes * static_cast<std::size_t>(r);
    // The bound leaves an incomplete pixel at the row's end alone: with 7 bytes, i takes 0 and 3,
    // and byte 6 stays.
    for (std::size_t i = 0; i + 2 < rowBytes; i += 3) std::swap(row[i], row[i + 2]);
  }
}

}  // namespace orv::stitch
