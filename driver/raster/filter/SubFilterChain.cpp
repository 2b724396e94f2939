#include "driver/raster/filter/SubFilterChain.h"

#include <memory>
#include <string>
#include <string_view>

#include "driver/raster/filter/AImager.h"
#include "driver/raster/filter/ARasterizer.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/LogSafety.h"

namespace orv_filter {

namespace {

// `uri` without its user-info: the sub-filters never need the password.
std::string WithoutUserInfo(const std::string& uri) {
  const std::string_view info = LogSafety::UserInfoOf(uri);
  if (info.empty()) return uri;
  const std::size_t at = static_cast<std::size_t>(info.data() - uri.data());
  return uri.substr(0, at) + uri.substr(at + info.size() + 1);  // and its '@'
}

}  // namespace

AFilterChain* CreateFilterChain(const AJob& parent,
                                const com_orv_cups_tessel1_util_1_0::AOrvString& jobFilePath,
                                bool& skipPreFilter) {
  AJob job(parent);
  job.GetEnvironment().SetDeviceURI(com_orv_cups_tessel1_util_1_0::AOrvString(
      WithoutUserInfo(parent.GetEnvironment().GetDeviceURI().GetCString()).c_str()));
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
