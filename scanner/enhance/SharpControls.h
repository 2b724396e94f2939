#pragma once
// What both sharpening stages keep of the user's sharpening: the level
// (20494, 0 off ... 4), the automatic flag (20496), the kernel family
// (20497: 1 normal, 2 print, 3 slide, 4 negative) and their per-photo
// copies, with the rules of their gets and puts. A put of the automatic
// flag (even 0) brings the level to 2; a new level ends automatic
// sharpening.

#include "scanner/pipeline/Collab.h"
#include "scanner/tone/RegionTable.h"

#include <cstdint>

struct SharpRegion {
  std::uint8_t autoSharpen = 0;
  std::int32_t media = 1;
  std::int32_t level = 0;
};

class SharpControls {
 public:
  explicit SharpControls(cCollaborator& owner) : fOwner(owner) {}
  virtual ~SharpControls() { fRegions.Forget(); }
  SharpControls(const SharpControls&) = delete;
  SharpControls& operator=(const SharpControls&) = delete;

  // The answer for 20494, 20496 or 20497; false for any other id.
  bool GetSharpValue(COLLAB_MSG id, COLLAB_VALUE& value) const;
  // A put of 20494, 20496 or 20497; false for any other id.
  bool PutSharpValue(COLLAB_MSG id, COLLAB_VALUE value);
  // Automatic sharpening: the level becomes 2 (the previous level kept)
  // and is posted, unless it is 2 already.
  virtual void calcAutoSharpen();

  void SaveState(std::uint32_t page, std::uint32_t photo);
  // The stored record, or level 0, automatic off, media 1; the level is
  // posted.
  void RestoreState(std::uint32_t page, std::uint32_t photo);
  void DeleteCurrentPhoto() { fRegions.DeleteCurrent(fOwner); }

  std::uint8_t fAuto = 0;
  std::int32_t fMedia = 1;
  std::int32_t fLevel = 0;
  std::int32_t fPrevLevel = 0;
  orv::tone::RegionTable<SharpRegion> fRegions;

 protected:
  cCollaborator& fOwner;
};
