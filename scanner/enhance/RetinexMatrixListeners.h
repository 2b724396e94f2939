#pragma once
// The adaptive-lighting matrix listeners: each stands after its colour
// matrix stage and gives the spool's low-resolution image (20238) the same
// colour correction, once per spooled image (again after 20239), when
// adaptive lighting is on for a 16-bit colour image. The lines of the pass
// go through unchanged: the matrix stage before has corrected them.
//   TmpRetinexListener  after the print matrix (reflective pipes)
//   TmtRetinexListener  after the slide matrix
//   TmnRetinexListener  in the negative pipe

#include "scanner/pipeline/CollabMessages.h"
#include "scanner/pipeline/Tbuffer.h"
#include "scanner/tone/TmatrPrint.h"
#include "scanner/tone/TmatrSlide.h"
#include "scanner/tone/TmatrixSW.h"

#include <cstdint>

template <class Matrix>
class TretinexMatrixListener : public Matrix {
 public:
  explicit TretinexMatrixListener(cCollabMap* board) : Matrix(board) {
    this->fSkip = 1;
    this->CoSubscribe(kIMretinexSpoolInvalidate);
  }
  ~TretinexMatrixListener() override { this->CoCancelSubscription(kIMretinexSpoolInvalidate); }

  void CoReceiveMessage(COLLAB_MSG id) override {
    if (id == kIMretinexSpoolInvalidate) {
      fLines = 0;
      fApplied = 0;
      return;
    }
    Matrix::CoReceiveMessage(id);
  }

  std::int16_t postInit() override {
    const std::int16_t base = Matrix::postInit();
    const TransformMap& map = this->fInputMap;
    const bool on = fApplied == 0 && CollabInt(this->CoGetValue(kIMadfEnabled)) == 0 &&
                    CollabInt(this->CoGetValue(kIMretinexEnabled)) != 0 &&
                    map.fFormat == kFormat16Bit && map.fSamplesPerPixel == 3;
    this->fSkip = on ? 0 : 1;
    fLines = 0;
    return base;
  }

  std::int16_t postGetImage(std::int32_t* count, Tbuffer* out) override {
    const std::int16_t base = TransformSW::postGetImage(count, out);
    if (base == 0) fLines += *count;
    return base;
  }

  std::int16_t postTerm() override {
    const std::int16_t base = Matrix::postTerm();
    if (this->fSkip == 0 && fApplied == 0 && fLines > 0) {
      auto* spool = reinterpret_cast<Tbuffer*>(this->CoGetValue(kIMretinexSpoolImage));
      if (spool != nullptr && spool->map() != nullptr && spool->data() != nullptr) {
        // The pipe's maps come back afterwards: the stage below reads them.
        const TransformMap input = this->fInputMap;
        const TransformMap output = this->fOutputMap;
        this->fInputMap = this->fOutputMap = *spool->map();
        std::int32_t lines = spool->map()->fHeight;
        if (this->fDensityOn != 0) this->doLogMatrix(spool, &lines);
        this->doMatrix(spool, &lines);
        this->fInputMap = input;
        this->fOutputMap = output;
        fApplied = 1;
      }
    }
    fLines = 0;
    return base;
  }

  std::uint8_t fApplied = 0;
  std::int32_t fLines = 0;
};

class TmpRetinexListener : public TretinexMatrixListener<TmatrPrint> {
 public:
  using TretinexMatrixListener::TretinexMatrixListener;
};

class TmtRetinexListener : public TretinexMatrixListener<TmatrSlide> {
 public:
  using TretinexMatrixListener::TretinexMatrixListener;
};

class TmnRetinexListener : public TretinexMatrixListener<TmatrixSW> {
 public:
  using TretinexMatrixListener::TretinexMatrixListener;
};
