#pragma once
// CMxNapi: the facade that stitches a grid of rows x columns of frames
// read through the reader, in row order. A grid of one row (or one column)
// is stitched as one strip. Otherwise every row and every column is
// aligned on its own (moves only, no mosaic), each row is then stitched and
// cropped, placed against the row above from the frames' vertical moves,
// written to a row file, and the rows are joined as one column of frames.
//
// The row files ("tmp000.tif" ...) go through the reader's writeImage into
// a folder of the run below the private per-user folder (mode 0700), which
// is removed with them whatever the result; its path is the run's only
// shared name.
//
// One thread drives it; CancelMakeFinalImage may come from another at any
// time. The buffer service and the reader must outlive the object.

#include "stitch/engine/C1xNapi.h"

#include <string>
#include <vector>

namespace orv::stitch {

class CMxNapi : public C1xNapi {
 public:
  // One frame's moves: against its left neighbour (0, 1), the right one's
  // against it (2, 3), against the frame above (4, 5), the one below's
  // against it (6, 7).
  struct Neighbours {
    int v[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  };

  CMxNapi(int mode, iImageBuffer* buffers, iImageIO* reader, int option);
  ~CMxNapi() override;

  int InitImageParam(int direction, double overlap, int onePass, int blendMode, int frameCount,
                     int intensityCorrection) override;
  // The grid: two scales (rows, columns), its size, an optional per-frame
  // table (kept, not read) and a flag. Frame count rows x columns, the
  // frame table zeroed. 0 or -12.
  int InitGridParam(double rowScale, double columnScale, int rows, int columns, const int* table,
                    int flag);
  // files: rows x columns names, row after row. 0 or negative: -1007 (an
  // inner facade exists), -12, -10, the reader's or engine's code.
  int MakeFinalImage(const char (*files)[260], MosaicProgress callback, std::intptr_t context,
                     int option) override;

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  // The folder of the last grid run's row files (gone once the run ended).
  const std::string& lastRunFolder() const { return lastRunFolder_; }

  // The moves of one row or column of `count` frames into `pairs` (preset
  // from the frame table's x and y). 0 or negative.
  int align_image_1D(const char (*files)[260], int kind, double scale, int count, int* pairs,
                     MosaicProgress callback, const FrameEntry* entries);
  // One row or column stitched by a new 1 x N facade, which becomes the
  // inner facade. The facade's result.
  int Stitch1RowOrColumn(const char (*files)[260], iImageIO* reader, double scale,
                         MosaicProgress callback, std::intptr_t context, int option, int count,
                         int kind, const FrameEntry* entries);
  int FinalStitch(const char (*files)[260], std::vector<Neighbours>& records,
                  MosaicProgress callback, std::intptr_t context, int option);
  // Writes the row image as `folder`/tmp<index>.tif through the reader;
  // the name goes into `name`. The reader's result.
  int WriteImage(const std::string& folder, char* name, int index, const void* pixels, int w, int h,
                 int planes);

 private:
  double rowScale_ = 0.0;
  double columnScale_ = 0.0;
  int rows_ = 0;
  int columns_ = 0;
  const int* gridTable_ = nullptr;
  int gridFlag_ = 0;
  std::string lastRunFolder_;
};

}  // namespace orv::stitch
