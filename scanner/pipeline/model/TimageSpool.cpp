/*
 * Stores a complete image before passing on its first line. postInit decides whether the stage
 * takes part and resets the counters; getImage chooses memory or work file and, on the first
 * request for lines, has Fill pull everything from upstream. Later requests read from that store
 * at fLinesDelivered, with fStored as the limit. term closes and removes the file and frees the
 * memory, so each pass starts with an empty store.
 */
#include "scanner/pipeline/model/TimageSpool.h"

#include "platform/win32compat/Win32Files.h"
#include "scanner/pipeline/CollabMessages.h"
#include "scanner/pipeline/FileIO.h"
#include "scanner/pipeline/Neuron.h"
#include "scanner/pipeline/TIFFFile.h"

#include <unistd.h>

#include <algorithm>

TimageSpool::TimageSpool(cCollabMap* board) : TransformSW(board), fLines(&fInputMap) {
  GetTempname();
}

TimageSpool::~TimageSpool() {
  // A file still open here belongs to a pass that never reached term; it is closed before its name
  // is removed.
  if (fSpoolFile != nullptr) {
    fSpoolFile.reset();
    RemoveSpoolFile();
  }
}

void TimageSpool::GetTempname() {
  char folder[255] = {};
  char name[MAX_PATH] = {};
  if (GetTempPath(sizeof folder, folder) != 0 && GetTempFileName(folder, "orvp", 0, name) != 0) {
    fSpoolPath = name;
  } else {
    fSpoolPath.clear();
  }
}

bool TimageSpool::skipTransform() {
  const TransformMap& in = fInputMap;
  // Every condition has to hold for the stage to work. Types 24 and 26 are the ones
  // coordinateImageType gives the source for image types 0 and 1. Both sides must exceed 34, so 34
  // lines bypass the stage and 35 do not.
  const bool works =
      CoGetValue(kIMautoSharpenPresent) != 0 && CoGetValue(kIMcopyScanEnabled) == 0 &&
      CoGetValue(kIMadfEnabled) == 0 && in.fFormat == kFormat16Bit && in.fType != 24 &&
      in.fType != 26 && CoGetValue(kIMimageType) != 4 &&
      (in.fSamplesPerPixel == 3 || (in.fSamplesPerPixel == 1 && in.fBitsPerPixel == 16)) &&
      CoGetValue(kIMsharpenLevel) != 0 && in.fWidth > 34 && in.fHeight > 34 &&
      in.fBitsPerPixel != 1;
  return !works;
}

std::int16_t TimageSpool::postInit() {
  fBypass = skipTransform() ? 1 : 0;
  if (fBypass == 0) {
    // These limits count even for an image that would fit in memory, as getImage makes that choice
    // later. The product is taken in 64 bits: 122400 bytes by 28000 lines is 3427200000, over the
    // limit, and bypasses the stage.
    if (fSpoolPath.empty() || !IsDiskSpace(fSpoolPath.c_str(), fInputMap, 2) ||
        std::int64_t(fInputMap.fBytesPerRow) * fInputMap.fHeight > 0x7FFFFFFE) {
      fBypass = 1;
    }
  }
  fLinesDelivered = 0;
  fStored = 0;
  return 0;
}

std::unique_ptr<TIFFFile> TimageSpool::MakeSpoolFile() {
  return std::make_unique<TIFFFile>(std::make_unique<ExclusiveFileIO>(fSpoolPath.c_str()),
                                    std::uint16_t(0x4949));
}

void TimageSpool::RemoveSpoolFile() {
  if (!fSpoolPath.empty()) ::unlink(fSpoolPath.c_str());
}

std::int16_t TimageSpool::Fill(std::int32_t* count, Tbuffer* out) {
  const TransformMap& in = fInputMap;
  if (fFileMode) {
    fLines.resize(0);
    fSpoolFile.reset();
    // The old file has to be gone before a new one is made, because the work file is created
    // exclusively and a leftover of the same name would stop it.
    RemoveSpoolFile();
    fSpoolFile = MakeSpoolFile();
    if (fSpoolFile == nullptr || fSpoolFile->codec() == nullptr) {
      fSpoolFile.reset();
      return kivra_error::kOutOfMemory;
    }
    cTiffLibrary::Subfile& sub = fSpoolFile->codec()->fSubfile;
    sub.DescribeImage(std::uint32_t(in.fWidth), std::uint32_t(in.fHeight),
                      std::uint16_t(in.fSamplesPerPixel), 16, std::uint32_t(in.fXResolution),
                      std::uint32_t(in.fYResolution));
    // Samples are stored as 16 bits, hence the 2: 5100 pixels of 3 samples take 30600 bytes.
    sub.bytesPerRow = std::uint32_t(in.fWidth * in.fSamplesPerPixel * 2);
    if (fSpoolFile->codec()->PutSubfile() != 0) return kivra_error::kWriteFailed;
  } else if (!fLines.resize(in.fHeight)) {
    return kivra_error::kOutOfMemory;
  }

  std::int32_t pull = *count;
  std::int32_t last = 0;
  const std::int64_t bytesPerRow = in.fBytesPerRow;
  for (;;) {
    pull = std::min(pull, in.fHeight - fStored);
    if (pull <= 0 || fStored >= fOutputMap.fHeight) break;
    std::int32_t got = pull;
    const std::int16_t result = fUpstream != nullptr ? fUpstream->getImage(&got, out) : 0;
    if (result != 0) return result;
    if (fUpstream == nullptr) got = 0;
    if (fFileMode) {
      if (!fSpoolFile->writeLines(out->data(), fStored, got)) return kivra_error::kWriteFailed;
      ClearMessageQueue{this}();
    } else {
      TmemCopy(out->data(), fLines.data() + fStored * bytesPerRow, got * bytesPerRow);
    }
    fStored += got;
    last = got;
    // The next pull asks for no more than the last one gave, so an empty pull ends the loop.
    pull = got;
  }
  // The last pull's lines are handed down first (the first band's
  // remainder); when upstream ran dry, the lines stored so far.
  *count = last > 0 ? last : std::min(*count, fStored);
  return 0;
}

std::int16_t TimageSpool::getImage(std::int32_t* count, Tbuffer* out) {
  const TransformMap& outMap = fOutputMap;
  // With 3 samples the limit is 13981013 pixels: 5100 by 3300 is 16830000 and goes to the file,
  // while the same size with 1 sample stays in memory.
  fFileMode = std::int64_t(outMap.fWidth) * outMap.fHeight >
              kMemorySamples / std::max(outMap.fSamplesPerPixel, 1);
  if (fBypass != 0) return TransformSW::getImage(count, out);
  if (count == nullptr || *count < 0 || out == nullptr) return kivra_error::kProgrammer;

  // Nothing is stored before the first request, so the input height is the limit; afterwards it is
  // fStored, which is lower if upstream ran dry.
  const std::int32_t limit = fLinesDelivered == 0 ? fInputMap.fHeight : fStored;
  if (fLinesDelivered + *count > limit) *count = std::max(0, limit - fLinesDelivered);
  if (fLinesDelivered == 0 && *count > 0) {
    const std::int16_t result = Fill(count, out);
    if (result != 0) {
      *count = 0;
      return result;
    }
  }
  std::int16_t result = 0;
  if (*count > 0) {
    if (fFileMode) {
      result = fSpoolFile->readLines(out->data(), fLinesDelivered, *count) ? 0 : 21;
    } else {
      const std::int64_t bytesPerRow = outMap.fBytesPerRow;
      TmemCopy(fLines.data() + fLinesDelivered * bytesPerRow, out->data(), *count * bytesPerRow);
    }
  }
  fLinesDelivered += *count;
  return result;
}

std::int16_t TimageSpool::term() {
  if (fBypass != 0) return TransformSW::term();
  std::int16_t closed = 0;
  if (fSpoolFile != nullptr) {
    closed = fSpoolFile->closeFile() != 0 ? 18 : 0;
    fSpoolFile.reset();
  }
  RemoveSpoolFile();
  fLines.resize(0);
  fStored = 0;
  const std::int16_t result = TransformSW::term();
  // A failed close is reported ahead of any result from upstream, which has been ended by then in
  // either case.
  return closed != 0 ? closed : result;
}
