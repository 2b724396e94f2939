// Any bytes as a scanner's non-volatile memory opened by the calibrated
// model on the simulated scanner, then every getter it answers: the first
// two bytes the size the memory reports, the next two its de-echo values,
// the rest the calibration text onwards (the memory holds what fits the
// size). Also the calibration text's readers on the bytes alone.
#include "scanner/device/models/NvramCalibration.h"
#include "scanner/device/models/TScanMacKembra.h"
#include "scanner/device/models/tests/NvramBlockWriter.h"

#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

using namespace orv::scandevice::models;

namespace {

// Written in decimal as 1169 for the script's product key, and low byte first, 0x91 then 0x04, in
// the id given to initDriver; both have to name the same product.
constexpr std::uint16_t kCalibratedModel = 0x0491;

// Gives the path of the simulator's script and, on the first call, sets up the environment for the
// whole process. The static initialiser runs once, so every input shares one folder and overwrites
// one script file.
const std::string& Script() {
  static const std::string path = [] {
    // An array and not a pointer to a literal, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/orv-nvram-fuzz.XXXXXX";
    const std::string folder = ::mkdtemp(pattern);
    ::setenv("ORV_ROOT", ORV_SIM_ROOT, 1);
    ::setenv("ORV_PREFS_ROOT", (folder + "/prefs").c_str(), 1);
    ::setenv("TMPDIR", folder.c_str(), 1);
    ::setenv("ORV_SCANNER_SIM_SCRIPT", (folder + "/script.plist").c_str(), 1);
    ::unsetenv("ORV_SCANNER_SIM_RECORD");
    // The simulated bundles' code is counted for coverage: it stays mapped
    // when the driver closes its bundle, or the counters would point at
    // nothing.
    const std::filesystem::path lib =
        std::string(ORV_SIM_ROOT) + "/Library/Application Support/Orvane/Scanwise/LIB";
    for (const auto& bundle : std::filesystem::directory_iterator(lib)) {
      const std::filesystem::path code = bundle.path() / "Contents" / "MacOS";
      if (!std::filesystem::is_directory(code)) continue;
      for (const auto& file : std::filesystem::directory_iterator(code))
        ::dlopen(file.path().c_str(), RTLD_NOW | RTLD_NODELETE);
    }
    return folder + "/script.plist";
  }();
  return path;
}

// Runs the text readers without a driver. Input shorter than the text leaves zero bytes after it,
// and longer input is cut at kNvramTextSize.
void Readers(const std::uint8_t* data, std::size_t size) {
  NvramText text = {};
  std::memcpy(text, data, size < kNvramTextSize ? size : kNvramTextSize);
  // Volatile, so that the compiler has to keep the reads whose results end up here.
  volatile double sink = NvramCalibrationValid(text);
  // Room for the 6 x 3 matrix, the largest of the four blocks read below.
  double values[18];
  for (const NvramBlock block : {NvramBlock::kPrintMatrix, NvramBlock::kSlideMatrix,
                                 NvramBlock::kNeg3x3Matrix, NvramBlock::kNeg6x3Matrix}) {
    ReadNvramValues(text, block, values);
    sink = sink + values[0];
  }
  _COLOR_COEFFS coeffs{};
  ReadNvramCoeffs(text, NvramBlock::kNegCoeffs, &coeffs);
  _DARK_TUNING_COEFFS dark{};
  ReadNvramDarkTuning(text, &dark);
  _GRAY_MATRIX_COEFFS gray{};
  ReadNvramGray(text, &gray);
  // The input's first two bytes also serve as a position from 0 to 65535, which reaches positions
  // past the end of the text.
  if (size >= 2) sink = sink + NvramNumber(text, data[0] | data[1] << 8);
}

}  // namespace

// Prepares the environment before the first input, so that no driver is opened without it.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Script();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Readers(data, size);
  // The size and the two de-echo values take four bytes; shorter input has only the readers to
  // exercise.
  if (size < 4) return 0;
  const std::uint16_t reported = std::uint16_t(data[0] | data[1] << 8);
  // Zeros up to the text, so that the input from its fifth byte on lands at kNvramTextOffset.
  std::vector<std::uint8_t> block(kNvramTextOffset, 0);
  block[kNvramDeEchoOffset] = data[2];
  block[kNvramDeEchoOffset + 1] = data[3];
  block.insert(block.end(), data + 4, data + size);
  // Cuts the block to the reported size but never pads it: with 2048 reported and ten bytes of
  // text, the script says 2048 and carries kNvramTextOffset + 10 bytes.
  block.resize(std::min<std::size_t>(block.size(), reported));
  // The stream is a temporary, so the script is flushed and closed at the end of this statement,
  // before the driver is opened.
  std::ofstream(Script()) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\">"
                             "<dict><key>products</key><dict><key>"
                          << kCalibratedModel
                          << "</key><dict><key>entries</key><dict><key>nvramBlock</key><dict>"
                             "<key>info</key><dict><key>size</key><integer>"
                          << reported << "</integer></dict><key>data</key><data>"
                          << orv::scandevice::models::testing::NvramBlockBase64(block.data(),
                                                                                block.size())
                          << "</data></dict></dict></dict></dict></dict></plist>";
  KembraPtr driver;
  TScanMacKembra().OpenMacKembra(kCalibratedModel, &driver);
  std::uint8_t id[16] = {std::uint8_t(kCalibratedModel), std::uint8_t(kCalibratedModel >> 8)};
  // The result is not checked: the getters below run after a refused opening as well.
  driver->initDriver(id, L"Scanvela", 6, L"Scanvela");
  double matrix[18];
  driver->getPrintMatrix(matrix);
  driver->getSlideMatrix(matrix);
  driver->getNeg3x3Matrix(matrix);
  driver->getNeg6x3Matrix(matrix);
  _COLOR_COEFFS coeffs{};
  driver->getFlatbedCoeffs(&coeffs);
  driver->getSlideCoeffs(&coeffs);
  driver->getKchromeSlideCoeffs(&coeffs);
  driver->getNegCoeffs(&coeffs);
  _DARK_TUNING_COEFFS dark{};
  driver->getDarkTuningCoeffs(&dark);
  _DARK_TUNING_COEFFS_2 dark2{};
  driver->getDarkTuningCoeffs2(&dark2);
  _GRAY_MATRIX_COEFFS gray{};
  driver->getGrayMatrixCoeffs(&gray);
  // The flag selects the value on the way in and receives it on the way out, so each call gets its
  // own copy.
  for (std::uint8_t flag : {0, 1}) driver->getDeEchoFilter(&flag);
  driver->closeDriver();
  return 0;
}
