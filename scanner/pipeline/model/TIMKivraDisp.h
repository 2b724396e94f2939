#pragma once
// The display branch of the image model: it ends the preview pipe in the
// preview window (gray shading outside the selection, display diffusion,
// 8-bit conversion, window destination).

#include "scanner/pipeline/model/TimageModel.h"

#include <memory>

class TKivraWindow;
class TselGray;
class TdispDiffusion;
class Tconv8;

namespace orv::model {

class TIMKivraDisp : public virtual TimageModel {
 public:
  explicit TIMKivraDisp(cCollabMap* board);
  ~TIMKivraDisp() override;

  // input → gray selection → display diffusion → 8-bit conversion →
  // window, which becomes the sink.
  Transform* buildDisplayPipe(Transform* input) override;
  virtual void dispReceiveMessage(COLLAB_MSG) {}

  TKivraWindow* window() const { return m_window.get(); }

 private:
  std::unique_ptr<TKivraWindow> m_window;
  std::unique_ptr<TselGray> m_selGray;
  std::unique_ptr<TdispDiffusion> m_dispDiffusion;
  std::unique_ptr<Tconv8> m_conv8;
  std::unique_ptr<Neuron<TIMKivraDisp>> m_dispNeuron;
};

}  // namespace orv::model
