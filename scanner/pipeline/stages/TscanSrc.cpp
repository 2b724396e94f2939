/*
 * Builds the scanner model, starts its driver, and destroys the model when the start fails.
 */
#include "scanner/pipeline/stages/TscanSrc.h"

#include "scanner/device/CZorlaClassFactory.h"

#include <memory>

TscanSrc::~TscanSrc() = default;

Tsource* TscanSrc::findScanner(std::int16_t* error, char* deviceName) {
  std::int16_t ignored = 0;
  // A null `error` is redirected to a local, so later writes need no check.
  std::int16_t& result = error != nullptr ? *error : ignored;
  result = 0;
  auto factory = std::make_unique<CZorlaClassFactory>();
  std::unique_ptr<Tsource> model(factory->GetKembraScanModel(fBoard, deviceName));
  factory.reset();
  if (model == nullptr) {
    result = 3;
    return nullptr;
  }
  result = model->initDriver();
  return result == 0 ? model.release() : nullptr;
}
