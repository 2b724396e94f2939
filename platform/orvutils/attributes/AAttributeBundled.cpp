// The members that hand out the utility library's bundle and dictionary
// types, kept apart so that users of the tree alone do not link them.

#include "platform/cf/CFHolder.h"
#include "platform/orvutils/attributes/AAttribute.h"
#include "platform/orvutils/attributes/IAttributeMgr.h"

namespace com_orv_cups_tessel1_util_1_0 {

std::unique_ptr<ADictionary> AAttribute::GetChildValues() const {
  // The dictionary object keeps its own reference.
  const orv::cf::CFHolder<CFMutableDictionaryRef> values(CreateChildValuesDictionary());
  return std::make_unique<ADictionary>(values.get());
}

IAttributeMgr* AttributeMgrHelper::CreateAttributeMgr(const ABundle& bundle, int loadType,
                                                      const ASundraAttribLoadPolicy* policy,
                                                      const AOrvString& productFile) {
  return CreateAttributeMgr(bundle.GetBundleUrl().GetFileSystemPath(), loadType, policy,
                            productFile);
}

}  // namespace com_orv_cups_tessel1_util_1_0
