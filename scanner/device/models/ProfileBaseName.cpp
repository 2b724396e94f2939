/*
 * Builds the base name of a profile from the scanner class, the model text and, for some classes,
 * the CCD type or the adapter's model. A caller can ask first whether the class reads a CCD type
 * at all.
 */
#include "scanner/device/models/ProfileBaseName.h"

namespace orv::scandevice::models {

namespace {

// The CCD letter: `match` when the text equals `text`, `other` for any
// other text, `absent` with no text.
char CcdLetter(const std::optional<std::string>& ccdType, std::string_view text, char match,
               char other, char absent) {
  if (!ccdType) return absent;
  // The comparison is case-sensitive, and the classes expect differently capitalised texts.
  return *ccdType == text ? match : other;
}

}  // namespace

// Also true for kNomick and kGravin, whose names below do not depend on the CCD type.
bool ReadsCcdType(ModelClass modelClass) {
  switch (modelClass) {
    case ModelClass::kPradel:
    case ModelClass::kDromble:
    case ModelClass::kKofran:
    case ModelClass::kTirrow:
    case ModelClass::kNomick:
    case ModelClass::kGravin:
    case ModelClass::kAio:
      return true;
    default:
      return false;
  }
}

std::string ProfileBaseName(ModelClass modelClass, const std::optional<std::string>& ccdType,
                            std::string_view model, std::string_view adapterModel) {
  std::string name = "sv";
  switch (modelClass) {
    case ModelClass::kPradel:
    case ModelClass::kDromble:
      return name.append(model) + CcdLetter(ccdType, "Sony", 's', 't', 't');
    case ModelClass::kKofran:
      // A missing CCD type counts as a match here, unlike in the other classes that add a letter.
      return name.append(model) + CcdLetter(ccdType, "SONY", 's', 't', 's');
    case ModelClass::kTirrow:
      return name + "9973" + CcdLetter(ccdType, "NEC", 'n', 't', 't');
    case ModelClass::kOstrel:
      // Swaps the model's last two characters for the adapter's model: "1234" with "56" gives
      // "sv1256". The size test stops the unsigned subtraction from wrapping on shorter models.
      return name.append(model.substr(0, model.size() < 2 ? 0 : model.size() - 2))
          .append(adapterModel);
    case ModelClass::kAio:
      // Has no "sv" prefix and appends the whole CCD text, not a letter.
      return std::string(model).append(ccdType ? *ccdType : std::string("t"));
    default:
      return name.append(model);
  }
}

}  // namespace orv::scandevice::models
