#pragma once
// The memory branch of the image model: the final image rendered into the
// picture destination, whose picture the engine then reads (kIMpictHandle).
// A black-and-white render is made with kIMblackIsZero 0, restored after.

#include "scanner/pipeline/model/TimageModel.h"

#include <memory>

class Tconv8;
class TPictHandle;

namespace orv::model {

class TIMmem : public virtual TimageModel {
 public:
  explicit TIMmem(cCollabMap* board);
  ~TIMmem() override;

  virtual std::int16_t preMem() { return 0; }
  virtual std::int16_t postMem() { return 0; }
  virtual void memReceiveMessage(COLLAB_MSG id);
  virtual std::int16_t initSaveToPictHandle();
  virtual Transform* buildMemPipe(Transform* input);

 private:
  std::unique_ptr<Tconv8> m_memConv8;
  std::unique_ptr<TPictHandle> m_pict;
  std::unique_ptr<Neuron<TIMmem>> m_memNeuron;
};

}  // namespace orv::model
