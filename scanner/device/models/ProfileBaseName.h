#pragma once
// The base name of a model's scanner profile ("sv" + the model string and,
// for some classes, a letter for the device's CCD): the attributes load
// "orv" + it + ".spf".

#include "scanner/device/models/ModelClass.h"

#include <optional>
#include <string>
#include <string_view>

namespace orv::scandevice::models {

// Whether the class reads the "CCD Type" property when it names its
// profile (some read it without using it).
bool ReadsCcdType(ModelClass modelClass);

// ccdType: the "CCD Type" text as read, none when the property is absent
// or its read failed; compared exactly. adapterModel: the adapter
// information's model string (CKembraOstrel).
std::string ProfileBaseName(ModelClass modelClass, const std::optional<std::string>& ccdType,
                            std::string_view model, std::string_view adapterModel);

}  // namespace orv::scandevice::models
