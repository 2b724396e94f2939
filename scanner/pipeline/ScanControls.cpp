/*
 * Builds the compression control's curve, leaving none when allocation fails.
 */
#include "scanner/pipeline/ScanControls.h"

#include <new>

TcompressionControl::TcompressionControl()
    : curve(new (std::nothrow) Ttonemap(65536, kGammaFormulaPlain)) {
  // A size of 0 also ends as null, so one pointer test covers both cases.
  if (curve != nullptr && curve->size() == 0) curve.reset();
}
