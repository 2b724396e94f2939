/*
 * Renders the final image into a picture destination when the render message arrives. The message
 * handler calls initSaveToPictHandle, which makes a fresh destination, links it behind the shared
 * 8-bit converter and runs one foreground pass. The destination stays owned here afterwards, until
 * the next render or destruction.
 */
#include "scanner/pipeline/model/TIMmem.h"

#include "scanner/pipeline/model/PipeStages.h"
#include "scanner/pipeline/stages/TPictHandle.h"
#include "scanner/pipeline/stages/Tconv8.h"

#include <new>

namespace orv::model {

TIMmem::TIMmem(cCollabMap* board)
    : TimageModel(board),
      m_memConv8(new (std::nothrow) Tconv8(board)),
      m_memNeuron(std::make_unique<Neuron<TIMmem>>(board, this, &TIMmem::memReceiveMessage, nullptr,
                                                   nullptr)) {
  m_memNeuron->CoSubscribe(kIMrenderToPicture);
}

TIMmem::~TIMmem() {
  if (m_memNeuron != nullptr) m_memNeuron->CoCancelSubscription(kIMrenderToPicture);
  m_memNeuron.reset();
  m_memConv8.reset();
  m_pict.reset();
}

void TIMmem::memReceiveMessage(COLLAB_MSG) { initSaveToPictHandle(); }

Transform* TIMmem::buildMemPipe(Transform* input) {
  if (m_memConv8 != nullptr && m_pict != nullptr) m_memConv8->putFormat(m_pict->wantsFormat());
  Transform* sink = LinkPipe(input, {m_memConv8.get(), m_pict.get()});
  setSink(sink);
  return sink;
}

std::int16_t TIMmem::initSaveToPictHandle() {
  if (!startFinalPass()) return 0;
  // The old picture is freed before the new one is allocated, so the two are not held together.
  m_pict.reset();
  m_pict.reset(new (std::nothrow) TPictHandle(m_board));
  if (m_pict != nullptr) m_pict->enable(true);
  const std::int16_t pre = preMem();
  if (pre != 0) return pre;
  buildMemPipe(buildControlsPipe(buildFinalSourcePipe()));
  setupFinal();
  // Read before it is overridden and put back whatever the pass returns; any non-zero value comes
  // back as 1.
  const bool blackIsZero = GetInt(kIMblackIsZero) != 0;
  const std::int32_t type = GetInt(kIMimageType);
  if (type == 0 || type == 1) Put(kIMblackIsZero, 0);
  Post(kIMfinalScanBegin);
  const std::int16_t result = doForeground(true, 0);
  Post(kIMfinalScanEnd);
  Put(kIMblackIsZero, blackIsZero ? 1 : 0);
  const std::int16_t post = postMem();
  return result != 0 ? result : post;
}

}  // namespace orv::model
