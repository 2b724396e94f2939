#include "driver/raster/filter/SubFilterChain.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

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
                                bool& skipPreFilter, const std::string& tempFolder) {
  AJob job(parent);
  if (!tempFolder.empty()) {
    job.GetEnvironment().SetCUPSTempDirPath(
        com_orv_cups_tessel1_util_1_0::AOrvString(tempFolder.c_str()));
  }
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

std::string MakeTempFolder(const std::string& parent) {
  std::string path = parent + "/Tessel1-XXXXXX";
  if (::mkdtemp(path.data()) == nullptr) {
    const int error = errno;
    throw com_orv_cups_tessel1_util_1_0::AOrvInternalException(
        "Cannot make the sub-filters' temporary folder in \"" + parent +
        "\": " + std::strerror(error));
  }
  return path;
}

void RemoveTempFolder(const std::string& folder) noexcept {
  if (folder.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace orv_filter
