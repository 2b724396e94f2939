#include "driver/raster/filter/SubFilterChain.h"

#include <memory>

#include "driver/raster/filter/AImager.h"
#include "driver/raster/filter/ARasterizer.h"
#include "platform/orvutils/AOrvException.h"

namespace orv_filter {

AFilterChain* CreateFilterChain(const AJob& job,
                                const com_orv_cups_tessel1_util_1_0::AOrvString& jobFilePath,
                                bool& skipPreFilter) {
  auto chain = std::make_unique<AFilterChain>();
  if (!skipPreFilter) {
    if (AImager* imager = AImager::Create(job)) {
      chain->push_back(imager);
    } else {
      skipPreFilter = true;
    }
  }
  ARasterizer* rasterizer = ARasterizer::Create(job);
  if (rasterizer == nullptr) {
    throw com_orv_cups_tessel1_util_1_0::AOrvNotReadyException("Unable to create filters chain");
  }
  chain->push_back(rasterizer);
  chain->SetJobFilePath(jobFilePath);
  return chain.release();
}

}  // namespace orv_filter
