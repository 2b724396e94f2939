/*
 * Allocates the preview branch's stages once, in the constructor, and links those same objects
 * whenever buildDisplayPipe runs. A stage that could not be allocated is null and drops out of the
 * chain.
 */
#include "scanner/pipeline/model/TIMKivraDisp.h"

#include "scanner/pipeline/model/PipeStages.h"
#include "scanner/pipeline/stages/TKivraWindow.h"
#include "scanner/pipeline/stages/Tconv8.h"
#include "scanner/pipeline/stages/TpalDiffusion.h"
#include "scanner/pipeline/stages/TselGray.h"

#include <new>

namespace orv::model {

TIMKivraDisp::TIMKivraDisp(cCollabMap* board)
    : TimageModel(board),
      m_window(new (std::nothrow) TKivraWindow(board)),
      m_selGray(new (std::nothrow) TselGray(board)),
      m_dispDiffusion(new (std::nothrow) TdispDiffusion(board)),
      m_conv8(new (std::nothrow) Tconv8(board)),
      m_dispNeuron(std::make_unique<Neuron<TIMKivraDisp>>(
          board, this, &TIMKivraDisp::dispReceiveMessage, nullptr, nullptr)) {}

TIMKivraDisp::~TIMKivraDisp() {
  // The neuron holds `this`, so it goes before the stages.
  m_dispNeuron.reset();
  m_selGray.reset();
  m_dispDiffusion.reset();
  m_conv8.reset();
  m_window.reset();
}

Transform* TIMKivraDisp::buildDisplayPipe(Transform* input) {
  Transform* last = LinkPipe(input, {m_selGray.get(), m_dispDiffusion.get(), m_conv8.get()});
  // The window dictates the converter's format; if either is absent, no format is put here.
  if (m_conv8 != nullptr && m_window != nullptr) m_conv8->putFormat(m_window->wantsFormat());
  Transform* window = LinkPipe(last, {m_window.get()});
  setSink(window);
  return window;
}

}  // namespace orv::model
