#pragma once
// The status vocabulary of the driver (printer states, errors, event types,
// cartridges, ink colours and internal errors) as the model files name it.
// The tag names come from the printer model object's own tables, so the
// check and the driver can never disagree.

#include <string>
#include <vector>

namespace orv_modelcheck {

using TagCheck = bool (*)(const std::string&);

bool IsPrinterStateTag(const std::string& tag);
bool IsStatusErrorTag(const std::string& tag);
bool IsEventTypeTag(const std::string& tag);
bool IsCartridgeStateTag(const std::string& tag);
bool IsInkColorTag(const std::string& tag);
bool IsCartridgeTypeTag(const std::string& tag);
bool IsInternalErrorTag(const std::string& tag);

// Every tag, in the order of the values, of the maps that must name them all.
std::vector<std::string> PrinterStateTags();
std::vector<std::string> InternalErrorTags();
std::vector<std::string> InkColorTags();

}  // namespace orv_modelcheck
