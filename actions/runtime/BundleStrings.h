#pragma once
// The texts of an action bundle: its Localizable.strings, in its best
// localisation.

#include <functional>
#include <string>
#include <string_view>

namespace orv::actions {

using BundleTexts = std::function<std::string(std::string_view key)>;

// The texts of the bundle at `bundlePath`; a key without text (or a bundle
// that is not there) stands for itself.
BundleTexts BundleLocalizer(const std::string& bundlePath);

}  // namespace orv::actions
