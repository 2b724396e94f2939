#pragma once
// The tag names that the model files use for the status vocabulary of the
// driver (printer states, errors, event types, cartridges, ink colours and
// internal errors), as the status code spells them.

#include <string>
#include <vector>

namespace orv_modelcheck {

extern const std::vector<std::string> kPrinterStateTags;
extern const std::vector<std::string> kStatusErrorTags;
extern const std::vector<std::string> kEventTypeTags;
extern const std::vector<std::string> kCartridgeStateTags;
extern const std::vector<std::string> kInkColorTags;
extern const std::vector<std::string> kCartridgeTypeTags;
extern const std::vector<std::string> kInternalErrorTags;

} // namespace orv_modelcheck
