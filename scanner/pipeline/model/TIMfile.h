#pragma once
// The file branch of the image model: the geometry of the final output
// (kIMdestinationMap) and the save. Every file type but -1 is saved as the
// raw scan file (RawScanFile.h), written line by line with one event poll
// per line (command-period cancels), then, except for type 9 (the raw file
// is the target) and type 20 (left for the TWAIN bridge in the private
// folder), converted into the target by the image-converter plug-in and
// removed. Type -1 runs a plain foreground pass into the file destination.

#include "scanner/pipeline/model/TimageModel.h"

#include <cstdint>
#include <memory>

class Tconv8;
class ToutpBuf;
class TSBoundFile;

namespace orv::model {

// The exporter code of a file type (0 for the raw types 9 and 20 and -1).
std::uint32_t ExporterCode(std::int32_t fileType);

class TIMfile : public virtual TimageModel {
 public:
  explicit TIMfile(cCollabMap* board);
  ~TIMfile() override;

  std::int16_t initSaveToFile(std::int32_t fileType) override;
  Transform* buildSaveToFilePipe(Transform* input) override;

  virtual void fileReceiveMessage(COLLAB_MSG id);
  virtual COLLAB_VALUE fileGetValue(COLLAB_MSG id);
  virtual void filePutValue(COLLAB_MSG id, COLLAB_VALUE value);
  // The raw save of a final pass; 0 or the pass's error.
  std::int16_t doAiOForeground(std::int32_t fileType, bool progress);

  std::int32_t linesWritten() const { return m_linesWritten; }

 private:
  TransformMap* destinationMap();

  std::unique_ptr<Tconv8> m_conv8;
  std::unique_ptr<ToutpBuf> m_outBuf;
  std::unique_ptr<TSBoundFile> m_file;
  std::int32_t m_fileType = 0;
  std::int16_t m_lastError = 0;
  std::int32_t m_linesWritten = 0;
  std::unique_ptr<Neuron<TIMfile>> m_fileNeuron;
};

}  // namespace orv::model
