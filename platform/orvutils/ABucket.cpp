/*
 * Does the lookup behind both Find templates, which then check the type of the std::any found
 * here.
 */
#include "platform/orvutils/ABucket.h"

namespace com_orv_cups_tessel1_util_1_0 {

const std::any& ABucket::FindEntry(const std::string& key) const {
  auto found = fValues.find(key);
  if (found == fValues.end())
    throw AOrvNotFoundException("ABucket::Find<T>: specified key \"" + key + "\" not found");
  return found->second;
}

}  // namespace com_orv_cups_tessel1_util_1_0
