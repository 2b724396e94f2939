#pragma once
// The concrete image model: the scanner source, the control stages (tone,
// colour, sharpening, orientation, output type) and the branches in one
// object. It builds one of three control pipes by media (reflective,
// slides, negatives), each in three forms by image type; keeps the final
// resolution on the current mode's default while automatic resolution is
// on; brackets preview and final passes with the settings that differ
// between them; and turns every change of a control that affects the
// preview into a refresh request (held between kIMholdRefresh and
// kIMreleaseRefresh).
//
// The stages of later subsystems come from the stage registry by class
// name; one that cannot be had is left out of the pipes. The stages of one
// media only are made when a pipe for it is built and deleted when a pipe
// for another media is built.

#include "scanner/pipeline/Tphoto.h"
#include "scanner/pipeline/model/TIMKivraDisp.h"
#include "scanner/pipeline/model/TIMfile.h"
#include "scanner/pipeline/model/TIMmem.h"
#include "scanner/pipeline/model/TIMprint.h"

#include <cstdint>
#include <memory>

class Timtyp;
class Tmirror;
class Trotate90;
class TsmallAngleRotate;
class TpalDiffusion;
class TimageSpool;

namespace orv::model {

class cImageModel : public TIMKivraDisp, public TIMfile, public TIMprint, public TIMmem {
 public:
  explicit cImageModel(cCollabMap* board);
  ~cImageModel() override;

  Tsource* createSource() override;
  Transform* buildControlsPipe(Transform* input) override;
  void registerEventsThatCausePreviewUpdates() override;
  std::int16_t getPixel(Tpixel& pixel) override;
  std::int16_t prePreview() override;
  std::int16_t postPreview() override;
  std::int16_t preSaveToFile(std::int32_t) override { return doPreStuff(); }
  std::int16_t postSaveToFile(std::int32_t) override { return restorePreStuff(); }
  std::int16_t preMem() override { return doPreStuff(); }
  std::int16_t postMem() override { return restorePreStuff(); }
  std::int16_t prePrint() override { return doPreStuff(); }
  std::int16_t postPrint() override { return restorePreStuff(); }
  virtual void cReceiveMessage(COLLAB_MSG id);
  virtual COLLAB_VALUE cGetValue(COLLAB_MSG id);
  virtual void cPutValue(COLLAB_MSG id, COLLAB_VALUE value);

  Tphoto* photo() const { return m_photo.get(); }

 private:
  std::int16_t doPreStuff();
  std::int16_t restorePreStuff();
  void doAutoResolution();
  Transform* buildReflective(Transform* input, std::int32_t t);
  Transform* buildSlide(Transform* input, std::int32_t t);
  Transform* buildPositive(Transform* input, std::int32_t t, bool lineArt, Transform* matrix,
                           Transform* retinexListener, bool reflectiveSharpen);
  Transform* buildNegative(Transform* input, std::int32_t t);
  // The pieces some pipes leave out (none when left out).
  Transform* clip();
  Transform* sharpMap();
  // The sharpening of the colour pipes: the plain map, or measurement →
  // image spool → automatic sharpening; none during analysis and preview
  // scans.
  struct Sharpen {
    Transform* map = nullptr;
    Transform* measure = nullptr;
    Transform* spool = nullptr;
    Transform* autoSharp = nullptr;
  };
  Sharpen sharpen(bool reflective);
  Transform* render();

  std::unique_ptr<Timtyp> m_imtyp;
  std::unique_ptr<Transform> m_matrixPrint;
  std::unique_ptr<Transform> m_selDark;
  std::unique_ptr<Tphoto> m_photo;
  std::unique_ptr<Transform> m_matrixSW;
  std::unique_ptr<Transform> m_paperInterImage;
  std::unique_ptr<Transform> m_matrixSlide;
  std::unique_ptr<Transform> m_standardGamma;
  std::unique_ptr<Transform> m_histoTran;
  std::unique_ptr<Transform> m_exposure;
  std::unique_ptr<Transform> m_clip;
  std::unique_ptr<Tmirror> m_mirror;
  std::unique_ptr<Transform> m_retinexPrint;
  std::unique_ptr<Transform> m_retinexSlide;
  std::unique_ptr<Transform> m_retinexNegative;
  std::unique_ptr<Transform> m_retinex;
  std::unique_ptr<Transform> m_retinexSpool;
  std::unique_ptr<Trotate90> m_rotate90;
  std::unique_ptr<TsmallAngleRotate> m_smallAngle;
  std::unique_ptr<Transform> m_sharpListener;
  std::unique_ptr<Transform> m_sharpMap;
  std::unique_ptr<Transform> m_sharpMeasure;
  std::unique_ptr<TimageSpool> m_imageSpool;
  std::unique_ptr<Transform> m_smooth;
  std::unique_ptr<Transform> m_autoSharp;
  std::unique_ptr<Transform> m_threshold;
  std::unique_ptr<TpalDiffusion> m_palDiffusion;
  std::unique_ptr<Transform> m_negative;
  std::unique_ptr<Transform> m_negRender;
  std::unique_ptr<Neuron<cImageModel>> m_cNeuron;
  std::uint8_t m_histogramOnPreview = 0;
  std::uint8_t m_thresholdHistogramOnPreview = 0;
  std::uint8_t m_holdRefresh = 0;
  std::uint8_t m_savedHighlightClip = 0;
  std::uint8_t m_savedShadowClip = 0;
  std::uint8_t m_autoResolution = 1;
};

}  // namespace orv::model
