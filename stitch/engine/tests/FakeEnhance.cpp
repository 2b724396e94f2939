// A stand-in for the enhancement tool of the engine's tests, installed as
// "Enhance" in a system folder beside a "pyrg.fir". It checks its argument
// list (-d 2 -f <its folder>/pyrg.fir -s <scale> -n 0 4) and the five
// frame files org_000.bmp .. org_004.bmp of its working folder, appends one
// line to the file ENHANCE_LOG names (working folder, its mode in octal,
// the scale), and writes syn_03.bmp: org_003.bmp with every pixel repeated
// scale x scale times. ENHANCE_EXIT then ends it with that status,
// ENHANCE_SIGNAL kills it with SIGTERM (both after writing the file);
// ENHANCE_NO_OUTPUT ends it with 0 without the file. A wrong argument list
// or a missing frame: status 3.
#include "stitch/engine/tests/RawFrameFile.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using orv::stitch::test::RawFrame;

bool ArgumentsAreRight(int argc, char** argv, int& scale) {
  if (argc != 10) return false;
  const std::string folder = std::filesystem::path(argv[0]).parent_path().string();
  const std::vector<std::string> want = {"-d", "2", "-f", folder + "/pyrg.fir", "-s", "",
                                         "-n", "0", "4"};
  for (int i = 1; i < argc; ++i)
    if (i != 6 && want[static_cast<std::size_t>(i - 1)] != argv[i]) return false;
  scale = std::atoi(argv[6]);
  return scale >= 1 && std::filesystem::exists(folder + "/pyrg.fir");
}

}  // namespace

int main(int argc, char** argv) {
  int scale = 0;
  if (!ArgumentsAreRight(argc, argv, scale)) return 3;
  RawFrame frames[5];
  for (int k = 0; k < 5; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "org_%03d.bmp", k);
    if (!orv::stitch::test::ReadRawFrame(name, frames[k])) return 3;
  }
  char cwd[4096] = {};
  if (::getcwd(cwd, sizeof cwd) == nullptr) return 3;
  struct stat st {};
  ::stat(cwd, &st);
  if (const char* log = std::getenv("ENHANCE_LOG")) {
    std::ofstream(log, std::ios::app)
        << cwd << " " << std::oct << (st.st_mode & 07777) << std::dec << " " << scale << "\n";
  }
  if (std::getenv("ENHANCE_NO_OUTPUT") != nullptr) return 0;
  const RawFrame& in = frames[3];
  const int bytesPerPixel = in.bitsPerPixel / 8;
  RawFrame out = in;
  out.width = in.width * scale;
  out.height = in.height * scale;
  out.data.assign(static_cast<std::size_t>(out.width) * out.height * bytesPerPixel, 0);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x)
      std::memcpy(out.data.data() + (static_cast<std::size_t>(y) * out.width + x) * bytesPerPixel,
                  in.data.data() +
                      (static_cast<std::size_t>(y / scale) * in.width + x / scale) * bytesPerPixel,
                  static_cast<std::size_t>(bytesPerPixel));
  if (!orv::stitch::test::WriteRawFrame("syn_03.bmp", out)) return 3;
  if (const char* status = std::getenv("ENHANCE_EXIT")) return std::atoi(status);
  if (std::getenv("ENHANCE_SIGNAL") != nullptr) ::raise(SIGTERM);
  return 0;
}
