#pragma once
// Holds a whole image back: on the first request of a pass it pulls every
// line from upstream and stores it, then hands the stored lines down from
// the top, on that request and the later ones. The colour pipes put it
// between the sharpness measurement and the automatic sharpening, so the
// whole image has passed the measurement before the sharpening sees a line.
//
// Images of up to 41,943,040 samples are stored in memory, larger ones in
// an uncompressed TIFF work file ("orvp<number>.TMP" in the private
// temporary folder, created 0600 and exclusively, removed at term). When
// the pass does not need it (no automatic sharpening, copy or feeder scan,
// a type or size it cannot hold) the stage bypasses itself.
//
// When upstream runs dry before the image's height, the lines stored are
// handed down all the same. A term whose work file fails to close answers
// 18, but still ends the stages above, removes the file and frees the
// lines.

#include "scanner/pipeline/Tbuffer.h"
#include "scanner/pipeline/Transform.h"

#include <cstdint>
#include <memory>
#include <string>

class TIFFFile;

class TimageSpool : public TransformSW {
 public:
  // The samples held in memory at most.
  static constexpr std::int64_t kMemorySamples = 41943040;

  explicit TimageSpool(cCollabMap* board);
  ~TimageSpool() override;

  // Makes the work file's name (no file is created); empty on failure.
  void GetTempname();
  // Whether the pass runs without the stage.
  bool skipTransform();

  std::int16_t getImage(std::int32_t* count, Tbuffer* out) override;
  std::int16_t term() override;
  std::int16_t postInit() override;

  const std::string& spoolPath() const { return fSpoolPath; }
  // Whether the current pass stores its lines in the work file.
  bool fileMode() const { return fFileMode; }

 protected:
  // The work file for a pass (tests replace it to fail its writes or its
  // close); none when it cannot be made.
  virtual std::unique_ptr<TIFFFile> MakeSpoolFile();

 private:
  std::int16_t Fill(std::int32_t* count, Tbuffer* out);
  void RemoveSpoolFile();

  std::string fSpoolPath;
  std::unique_ptr<TIFFFile> fSpoolFile;
  Tbuffer fLines;
  bool fFileMode = false;
  std::int32_t fStored = 0;  // lines stored this pass
};
