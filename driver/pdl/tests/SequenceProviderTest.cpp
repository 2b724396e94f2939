// The command-sequence provider over the sample models, reached the way
// renderers reach it: through the printer model object.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "driver/model/APrinterInformation.h"
#include "driver/pdl/PDLServer/IPDLProvider.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/AutoResource.h"
#include "platform/orvutils/attributes/AAttribute.h"
#include "platform/orvutils/attributes/IAttributeMgr.h"
#include "platform/orvutils/attributes/PrinterInfoDefs.h"
#include "tests/support/ModelTestSupport.h"

namespace {

using namespace com_orv_cups_tessel1_util_1_0;

using orv_test::InfoPtr;
using orv_test::LoadSampleModels;
using orv_test::MakeInfo;
using orv_test::MgrPtr;

// The entries are cast to CFStringRef unchecked, so this suits only arrays that hold nothing but
// strings.
std::vector<std::string> Names(const AArray& array) {
  std::vector<std::string> names;
  for (CFIndex i = 0; i < array.GetCount(); ++i) {
    names.push_back(AOrvString(static_cast<CFStringRef>(array.GetValue(i))).GetCString());
  }
  return names;
}

TEST(SequenceProviderTest, AppendsTheKeysOfASequenceInDocumentOrder) {
  MgrPtr mgr = LoadSampleModels();
  for (const char* model : {"Tessel_C620", "Tessel_H840"}) {
    InfoPtr info = MakeInfo(*mgr, model);
    IPDLProvider* provider = info->GetPDLProvider();
    ASSERT_NE(provider, nullptr) << model;
    // Asking again must give the same pointer: the model object keeps its provider, and callers do
    // not delete it.
    EXPECT_EQ(info->GetPDLProvider(), provider) << model;

    AArray keys;
    // An entry placed beforehand shows that the provider appends to the array and does not replace
    // its contents.
    keys.Append(CFSTR("already"));
    // A space in the key separates nesting levels: this asks for the children of initial-reset
    // inside begin-job.
    provider->GetCommandSequenceForKey(AOrvString("begin-job initial-reset"), keys);
    EXPECT_EQ(Names(keys), (std::vector<std::string>{"already", "pdl-reset"})) << model;
    // Asked twice on purpose: repeated keys are not merged, so the two entries already there grow
    // by two each time to six.
    provider->GetCommandSequenceForKey(AOrvString("end-page"), keys);
    provider->GetCommandSequenceForKey(AOrvString("end-page"), keys);
    EXPECT_EQ(Names(keys),
              (std::vector<std::string>{"already", "pdl-reset", "pdl-raster-end", "pdl-form-feed",
                                        "pdl-raster-end", "pdl-form-feed"}))
        << model;

    AArray page;
    provider->GetCommandSequenceForKey(AOrvString("begin-page"), page);
    EXPECT_EQ(Names(page), (std::vector<std::string>{"pdl-page-count", "pdl-paper-width-height",
                                                     "pdl-full-bleed-oversprays",
                                                     "pdl-raster-data-format", "pdl-raster-begin"}))
        << model;

    // A sequence the model lacks fails and appends nothing.
    AArray none;
    // The first key has a parent that exists but a last step that does not; the second is missing
    // at the top level. Both must throw, and the count below shows that no partial result was left
    // behind.
    EXPECT_THROW(provider->GetCommandSequenceForKey(AOrvString("begin-job no-such"), none),
                 AOrvNotFoundException);
    EXPECT_THROW(provider->GetCommandSequenceForKey(AOrvString("end-job-tw"), none),
                 AOrvNotFoundException);
    EXPECT_EQ(none.GetCount(), 0);
  }
}

TEST(SequenceProviderTest, ASequenceWithoutChildrenAppendsNothing) {
  // end-job is present but empty, which must be told apart from a missing sequence. page mixes
  // text with the elements a and b.
  std::string const xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<orv-attributes><printer-info><Tiny>"
      "<renderer-info><pdl-job-commands><end-job/><page>text<a/><b/></page></pdl-job-commands>"
      "</renderer-info></Tiny></printer-info></orv-attributes>\n";
  // Declared before the provider and so destroyed after it, which keeps the attribute tree alive
  // for as long as the provider may read it.
  MgrPtr mgr(AAttributeMgrFactory::Create());
  mgr->LoadBuffer(AOrvString("tiny.xml"), xml.data(), xml.size(), nullptr);
  const AAttribute* root = mgr->GetAttribute(AAttributePath("printer-info Tiny"));
  ASSERT_NE(GetPDLProviderCreator(), nullptr);
  // The creator is called directly, without a model object to keep the result, so the test owns
  // the provider and deletes it.
  std::unique_ptr<IPDLProvider> provider(GetPDLProviderCreator()(*root));
  AArray keys;
  keys.Append(CFSTR("kept"));
  // An existing sequence without children succeeds and leaves the array as it was, where a missing
  // one would throw.
  provider->GetCommandSequenceForKey(AOrvString("end-job"), keys);
  EXPECT_EQ(Names(keys), std::vector<std::string>{"kept"});
  // Text between the elements is not a key.
  provider->GetCommandSequenceForKey(AOrvString("page"), keys);
  EXPECT_EQ(Names(keys), (std::vector<std::string>{"kept", "a", "b"}));
}

// A model object whose root node can be missing.
class RootScript : public APrinterInformation {
 public:
  // The counts are constant because the test keeps this object on the stack, where Release must
  // never delete it.
  std::int32_t Retain() override { return 1; }
  std::int32_t Release() override { return 1; }
  std::int32_t GetRetainCount() const override { return 1; }
  const AAttribute* GetPrinterRootTag() const override {
    // Counted before the throw, so failed lookups are included. The counter is mutable because the
    // method is const.
    ++lookups;
    if (root == nullptr) {
      throw AOrvNotFoundException("Printer root tag is not found.");
    }
    return root;
  }
  const AAttribute* root = nullptr;
  mutable int lookups = 0;
};

TEST(SequenceProviderTest, IsNullWithoutARootNodeAndRetriesLater) {
  MgrPtr mgr = LoadSampleModels();
  RootScript info;
  EXPECT_EQ(info.GetPDLProvider(), nullptr);
  EXPECT_EQ(info.GetPDLProvider(), nullptr);
  // Two calls made two lookups: a null result is not remembered, so the object can still get a
  // provider once a root node appears.
  EXPECT_EQ(info.lookups, 2);
  info.root = mgr->GetAttribute(AAttributePath("printer-info Tessel_C620"));
  IPDLProvider* provider = info.GetPDLProvider();
  ASSERT_NE(provider, nullptr);
  EXPECT_EQ(info.GetPDLProvider(), provider);
  // Four calls but three lookups: the third call found the root and created the provider, and the
  // fourth was answered with the kept one.
  EXPECT_EQ(info.lookups, 3);

  // A model object without attribute manager has no root node.
  struct Bare : APrinterInformation {
    // Bare leaves the root lookup to the base class, so this covers the base's own behaviour with
    // no manager set.
    std::int32_t Retain() override { return 1; }
    std::int32_t Release() override { return 1; }
    std::int32_t GetRetainCount() const override { return 1; }
  } bare;
  // The caller gets null here, not an exception.
  EXPECT_EQ(bare.GetPDLProvider(), nullptr);
}

}  // namespace
