#pragma once
// Conversion of any scanner pixel type to 16-bit samples, the base of the
// decompression stage (which pulls the lines and answers the hardware),
// with an optional dump of the converted lines (the registry's "RawFile"
// switch) into the private temporary folder.

#include "scanner/pipeline/Tbuffer.h"
#include "scanner/pipeline/Transform.h"
#include "scanner/pipeline/Ttonemap.h"

#include <cstdint>
#include <cstdio>
#include <memory>

class TIFFFile;

class Tconv16 : public TransformSW {
 public:
  static constexpr int kDumpNames = 500;

  explicit Tconv16(cCollabMap* board);
  ~Tconv16() override;

  std::int16_t preInit() override;
  std::int16_t calcMap() override;
  // 2 when the tone map of the compressed types cannot be had. A dump that
  // cannot be written never fails the pass.
  std::int16_t postInit() override;
  // 18 when the dump does not close cleanly.
  std::int16_t postTerm() override;

  // Converts `lines` input lines into 16-bit samples by the input type.
  virtual void doConv16(const Tbuffer& in, Tbuffer& out, std::int32_t lines);

  const char* dumpPath() const { return fRawPath; }
  const Ttonemap* toneMap() const { return fToneMap.get(); }

 protected:
  // Appends converted lines to the dump, when one is open: 21 when a
  // write fails.
  std::int16_t writeDump(const Tbuffer& lines, std::int32_t count);
  bool dumping() const { return fRawFile != nullptr || fTiff != nullptr; }

  std::unique_ptr<Tbuffer> fInput;
  std::unique_ptr<Ttonemap> fToneMap;
  bool fNegotiate = false;
  char fRawFolder[kPathSize] = {};
  char fRawPath[kPathSize] = {};
  std::FILE* fRawFile = nullptr;
  std::int32_t fRawNumber = 0;
  std::unique_ptr<TIFFFile> fTiff;
  bool fRawMode = false;
  std::int32_t fLines = 0;
  std::int32_t fDumped = 0;
  std::int32_t fAnnouncedHeight = 0;
};
