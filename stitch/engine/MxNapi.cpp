#include "stitch/engine/MxNapi.h"

#include "stitch/engine/EngineTypes.h"
#include "stitch/engine/RunFolder.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace orv::stitch {
namespace {

using Names = std::vector<std::array<char, 260>>;

const char (*AsFiles(const Names& names))[260] {
  return reinterpret_cast<const char(*)[260]>(names.data());
}

}  // namespace

CMxNapi::CMxNapi(int mode, iImageBuffer* buffers, iImageIO* reader, int option)
    : C1xNapi(mode, buffers, reader, option) {}

CMxNapi::~CMxNapi() = default;

int CMxNapi::InitImageParam(int direction, double overlap, int onePass, int blendMode,
                            int frameCount, int intensityCorrection) {
  return C1xNapi::InitImageParam(direction, overlap, onePass, blendMode, frameCount,
                                 intensityCorrection);
}

int CMxNapi::InitGridParam(double rowScale, double columnScale, int rows, int columns,
                           const int* table, int flag) {
  rowScale_ = rowScale;
  columnScale_ = columnScale;
  rows_ = rows;
  columns_ = columns;
  gridTable_ = table;
  gridFlag_ = flag;
  frameCount_ = rows * columns;
  try {
    table_.assign(static_cast<std::size_t>(frameCount_ > 0 ? frameCount_ : 0), FrameEntry{});
  } catch (const std::bad_alloc&) {
    return kStitchNoMemory;
  }
  return kStitchOK;
}

int CMxNapi::Stitch1RowOrColumn(const char (*files)[260], iImageIO* reader, double scale,
                                MosaicProgress callback, std::intptr_t context, int option,
                                int count, int kind, const FrameEntry* entries) {
  // The 1 x N facade takes the depth; `option` is the run's (its scale).
  std::unique_ptr<C1xNapi> row(new (std::nothrow) C1xNapi(mode_, buffers_, reader, depth_));
  if (!row) return kStitchNoMemory;
  C1xNapi* facade = row.get();
  facade->setSystemDir(systemFolder_.c_str());
  SetInner(std::move(row));
  int r = facade->InitImageParam(kind, scale, onePass_, blendMode_, count, intensity_);
  if (r < 0) return r;
  facade->set_refinemotionInit(1);
  for (int i = 0; i < count; ++i) {
    r = facade->set_refinemotionFrameByNum(entries[i].reference, entries[i].x, entries[i].y, i);
    if (r < 0) return r;
  }
  return facade->MakeFinalImage(files, callback, context, option);
}

int CMxNapi::align_image_1D(const char (*files)[260], int kind, double scale, int count, int* pairs,
                            MosaicProgress callback, const FrameEntry* entries) {
  std::unique_ptr<CMosaicAPI> engine(new (std::nothrow) CMosaicAPI(
      firstParameter_, dataFormat_, mode_, buffers_, reader_, depth_));
  if (!engine) return kStitchNoMemory;
  int r = engine->InitImageParam(kind, scale, onePass_, blendMode_, count, intensity_);
  if (r < 0) return r;
  engine->set_refinemotionInit(1);
  for (int i = 0; i < count; ++i) {
    reader_->setFileName(files[i]);
    r = reader_->readImage();
    if (r >= 0) {
      const int w = reader_->getWidth(), h = reader_->getHeight();
      void* data = reader_->getData(nullptr);
      r = engine->set_refinemotionFrame(entries[i].reference);
      if (r >= 0) {
        pairs[2 * i] = entries[i].x;
        pairs[2 * i + 1] = entries[i].y;
        r = engine->ProcNewFrame(data, 0.0, w, h, pairs[2 * i], pairs[2 * i + 1],
                                 reinterpret_cast<void*>(callback));
      }
    }
    reader_->Dispose();
    if (r < 0) return r;
  }
  return kStitchOK;
}

int CMxNapi::WriteImage(const std::string& folder, char* name, int index, const void* pixels, int w,
                        int h, int planes) {
  std::snprintf(name, 260, "%s/tmp%03d.tif", folder.c_str(), index);
  const int bytesPerSample = depth_ == 16 ? 2 : 1;
  const std::size_t packed = static_cast<std::size_t>(w) * planes * bytesPerSample;
  const std::size_t stored =
      static_cast<std::size_t>(RowSamplesOfFormat(dataFormat_, w, planes)) * bytesPerSample;
  // Rows of the padded codes are written padded; the mosaic's are packed.
  std::vector<unsigned char> rows(stored * static_cast<std::size_t>(h), 0);
  for (int y = 0; y < h; ++y)
    std::memcpy(rows.data() + stored * y, static_cast<const unsigned char*>(pixels) + packed * y,
                packed);
  reader_->setFileName(name);
  reader_->setDataFormat(dataFormat_);
  reader_->setColorPlanes(planes);
  reader_->setBitsPerPixel(planes * depth_);
  reader_->setHeight(h);
  reader_->setWidth(w);
  reader_->setData(rows.data(), static_cast<std::uint32_t>(rows.size()), 1);
  const int r = reader_->writeImage();
  reader_->Dispose();
  return r;
}

int CMxNapi::FinalStitch(const char (*files)[260], std::vector<Neighbours>& records,
                         MosaicProgress callback, std::intptr_t context, int option) {
  std::vector<FrameEntry> table;
  Names names;
  try {
    table.resize(static_cast<std::size_t>(columns_));
    names.resize(static_cast<std::size_t>(rows_));
  } catch (const std::bad_alloc&) {
    return kStitchNoMemory;
  }
  for (auto& n : names) n.fill('\0');
  std::unique_ptr<CMosaicAPI> joiner(new (std::nothrow) CMosaicAPI(
      firstParameter_, dataFormat_, mode_, buffers_, reader_, depth_));
  if (!joiner) return kStitchNoMemory;
  joiner->setSystemDir(systemFolder_.c_str());
  RunFolder folder("mosaic-");
  if (!folder.ok()) return kStitchNoMemory;
  lastRunFolder_ = folder.path();
  int r = joiner->InitImageParam(kDirectionBelow, 0.0, onePass_, blendMode_, rows_, intensity_);
  if (r < 0) return r;
  joiner->set_refinemotionInit(1);
  int prevX = 0, prevY = 0;  // the previous row's first frame in its cropped image
  for (int row = 0; row < rows_; ++row) {
    const Neighbours* rec = records.data() + static_cast<std::size_t>(row) * columns_;
    for (int c = 0; c < columns_; ++c) table[c] = FrameEntry{-1, rec[c].v[0], rec[c].v[1]};
    r = Stitch1RowOrColumn(files + static_cast<std::size_t>(row) * columns_, reader_, 0.0, callback,
                           context, option, columns_, kDirectionRight, table.data());
    if (cancel_.load(std::memory_order_relaxed) == kStitchCancelled) return kStitchCancelled;
    if (r < 0) return r;
    int mw = 0, mh = 0, planes = 0, left = 0, top = 0, cw = 0, ch = 0;
    inner()->GetMosaicImage(mw, mh, planes);
    inner()->AutoCrop(left, top, cw, ch, 1);
    const void* cropped = inner()->GetMosaicImage(cw, ch, planes);
    if (cropped == nullptr || cw <= 0 || ch <= 0) return kStitchNoMemory;
    // Where the row's first frame lies in the uncropped row image: moves
    // to the left or up widen the image before it.
    int sx = 0, sy = 0, overX = 0, overY = 0;
    for (int c = 0; c < columns_; ++c) {
      sx += rec[c].v[0];
      sy += rec[c].v[1];
      if (sx < 0) {
        overX += -sx;
        sx = 0;
      }
      if (sy < 0) {
        overY += -sy;
        sy = 0;
      }
    }
    const int firstX = overX - left, firstY = overY - top;
    int dx = 0, dy = 0;
    if (row > 0) {
      const Neighbours* above = rec - columns_;
      long tx = 0, ty = 0, runX = 0, runY = 0, prevRunX = 0, prevRunY = 0;
      for (int c = 0; c < columns_; ++c) {
        runX += rec[c].v[0];
        runY += rec[c].v[1];
        prevRunX += above[c].v[0];
        prevRunY += above[c].v[1];
        tx += rec[c].v[4] - (runX - prevRunX);
        ty += rec[c].v[5] - (runY - prevRunY);
      }
      dx = static_cast<int>((tx + columns_ / 2) / columns_);
      dy = static_cast<int>((ty + columns_ / 2) / columns_);
    }
    dx += prevX - firstX;
    dy += prevY - firstY;
    prevX = firstX;
    prevY = firstY;
    r = joiner->set_refinemotionFrame(2);
    if (r < 0) return r;
    // The joiner aligns the row image as a frame of the grid's format.
    std::vector<unsigned char> frame;
    {
      const int bytesPerSample = depth_ == 16 ? 2 : 1;
      const std::size_t packed = static_cast<std::size_t>(cw) * planes * bytesPerSample;
      const std::size_t stored =
          static_cast<std::size_t>(RowSamplesOfFormat(dataFormat_, cw, planes)) * bytesPerSample;
      frame.assign(stored * static_cast<std::size_t>(ch), 0);
      for (int y = 0; y < ch; ++y)
        std::memcpy(frame.data() + stored * y,
                    static_cast<const unsigned char*>(cropped) + packed * y, packed);
    }
    r = joiner->ProcNewFrame(frame.data(), 0.0, cw, ch, dx, dy, reinterpret_cast<void*>(callback));
    if (r < 0) return r;
    r = WriteImage(folder.path(), names[static_cast<std::size_t>(row)].data(), row, cropped, cw, ch,
                   planes);
    SetInner(nullptr);
    if (cancel_.load(std::memory_order_relaxed) == kStitchCancelled) return kStitchCancelled;
    if (r < 0) return r;
  }
  CMosaicAPI* joined = joiner.get();
  SetInner(std::move(joiner));
  r = joined->MakeFinalImage(AsFiles(names), callback, context, option);
  if (r < 0) SetInner(nullptr);
  return r;
}

int CMxNapi::MakeFinalImage(const char (*files)[260], MosaicProgress callback,
                            std::intptr_t context, int option) {
  if (inner() != nullptr) return kStitchGridEngineExists;
  if (reader_ == nullptr) return kStitchNoMemory;
  if (rows_ == 1)
    return Stitch1RowOrColumn(files, reader_, rowScale_, callback, context, option, columns_,
                              kDirectionRight, table_.data());
  if (columns_ == 1)
    return Stitch1RowOrColumn(files, reader_, columnScale_, callback, context, option, rows_,
                              kDirectionBelow, table_.data());
  if (rows_ <= 0 || columns_ <= 0) return kStitchNoMemory;
  std::vector<Neighbours> records;
  std::vector<int> pairs;
  Names column;
  std::vector<FrameEntry> entries;
  try {
    records.resize(static_cast<std::size_t>(rows_) * columns_);
    pairs.resize(2 * static_cast<std::size_t>(std::max(rows_, columns_)));
    column.resize(static_cast<std::size_t>(rows_));
    entries.resize(static_cast<std::size_t>(rows_));
  } catch (const std::bad_alloc&) {
    return kStitchNoMemory;
  }
  reader_->setFileName(files[0]);
  int r = reader_->readImage();
  if (r < 0) return r;
  dataFormat_ = reader_->getDataFormat();
  reader_->Dispose();
  auto at = [&](int row, int c) -> Neighbours& {
    return records[static_cast<std::size_t>(row) * columns_ + c];
  };
  for (int row = 0; row < rows_; ++row) {
    r = align_image_1D(files + static_cast<std::size_t>(row) * columns_, kDirectionRight, rowScale_,
                       columns_, pairs.data(), callback,
                       table_.data() + static_cast<std::size_t>(row) * columns_);
    if (r < 0) return r;
    for (int c = 0; c < columns_; ++c) {
      at(row, c).v[0] = pairs[2 * c];
      at(row, c).v[1] = pairs[2 * c + 1];
      if (c > 0) {
        at(row, c - 1).v[2] = pairs[2 * c];
        at(row, c - 1).v[3] = pairs[2 * c + 1];
      }
    }
    if (cancel_.load(std::memory_order_relaxed) == kStitchCancelled) return kStitchCancelled;
  }
  for (int c = 0; c < columns_; ++c) {
    for (int row = 0; row < rows_; ++row) {
      const std::size_t i = static_cast<std::size_t>(row) * columns_ + c;
      std::memcpy(column[static_cast<std::size_t>(row)].data(), files[i], 260);
      entries[static_cast<std::size_t>(row)] = table_[i];
    }
    r = align_image_1D(AsFiles(column), kDirectionBelow, columnScale_, rows_, pairs.data(),
                       callback, entries.data());
    if (r < 0) return r;
    for (int row = 0; row < rows_; ++row) {
      at(row, c).v[4] = pairs[2 * row];
      at(row, c).v[5] = pairs[2 * row + 1];
      if (row > 0) {
        at(row - 1, c).v[6] = pairs[2 * row];
        at(row - 1, c).v[7] = pairs[2 * row + 1];
      }
    }
    if (cancel_.load(std::memory_order_relaxed) == kStitchCancelled) return kStitchCancelled;
  }
  return FinalStitch(files, records, callback, context, option);
}

}  // namespace orv::stitch
