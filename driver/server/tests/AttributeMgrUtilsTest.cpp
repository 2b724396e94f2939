/*
 * Checks how discovery names are gathered from a printer's attribute tree. The fixture loads a
 * one-model XML document into a fresh attribute manager and hands out the model's node, and the
 * tests pass that node or its children to AAttributeMgrUtils. Collected names are compared as one
 * string, joined in the set's order.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "driver/server/AAttributeMgrUtils.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/AutoResource.h"
#include "platform/orvutils/attributes/IAttributeMgr.h"
#include "platform/orvutils/attributes/PrinterInfoDefs.h"

namespace {

using namespace com_orv_cups_tessel1_util_1_0;

class DiscoveryNames : public ::testing::Test {
 protected:
  // One model "Model_X_100" with the given children of "pbm-info" (none:
  // no discovery node at all).
  const AAttribute& Model(const std::string& discovery) {
    const std::string xml = "<orv-attributes><printer-info><Model_X_100>" +
                            (discovery.empty() ? "" : "<pbm-info>" + discovery + "</pbm-info>") +
                            "</Model_X_100></printer-info></orv-attributes>";
    // The returned node belongs to the tree this manager holds, and the next call replaces the
    // manager.
    fMgr.reset(AAttributeMgrFactory::Create());
    fMgr->LoadBuffer(AOrvString("test.xml"), xml.data(), xml.size(), nullptr);
    return *fMgr->GetAttribute(AAttributePath(PrinterInfoDefs::kPrinterInfoAttr) + "Model_X_100");
  }
  static std::string Names(const AAttributeMgrUtils::NameSet& names) {
    std::string text;
    for (const AOrvString& name : names) text += std::string(name.GetCString()) + "|";
    return text;
  }
  AutoResource<IAttributeMgr> fMgr;
};

TEST_F(DiscoveryNames, Table) {
  struct Case {
    const char* label;
    std::string discovery;
    std::string names;
  };
  // The code name with blanks for underscores is the fallback. If a USB node exists, its names
  // decide whether the fallback is added; otherwise the Default names do. Names under Network or a
  // lower-case usb join the set but do not stop the fallback.
  const Case cases[] = {
      {"no discovery node", "", "Model X 100|"},
      {"empty discovery node", "<x/>", "Model X 100|"},
      {"default names, no USB", "<Default><MDL><a>D1</a><b>D2</b></MDL></Default>", "D1|D2|"},
      {"names of every connection type",
       "<Default><MDL><a>D1</a></MDL></Default><Network><MDL><a>N1</a></MDL></Network>", "D1|N1|"},
      {"USB without names after default names",
       "<Default><MDL><a>D1</a></MDL></Default><USB><icon>x</icon></USB>", "D1|Model X 100|"},
      {"USB names after an empty default",
       "<Default><icon>x</icon></Default><USB><MDL><a>U1</a></MDL></USB>", "U1|"},
      {"only other connection types", "<Network><MDL><a>N1</a></MDL></Network>", "Model X 100|N1|"},
      {"a name in another case does not count", "<usb><MDL><a>U1</a></MDL></usb>",
       "Model X 100|U1|"},
  };
  for (const Case& c : cases) {
    AAttributeMgrUtils::NameSet names;
    AAttributeMgrUtils::GetPrinterDiscoveringNames(Model(c.discovery), names);
    EXPECT_EQ(c.names, Names(names)) << c.label;
  }
}

TEST_F(DiscoveryNames, MDLCountsChildrenAndStopsAtANonText) {
  const AAttribute& model = Model(
      "<Default><MDL><a>Same</a><b>Same</b><c>Other</c></MDL></Default>"
      "<USB><MDL><a>Before</a><b type=\"int\">5</b><c>After</c></MDL></USB>");
  AAttributeMgrUtils::NameSet names;
  const AAttribute* discovery = model.GetNamedChild(AOrvString("pbm-info"));
  // The result counts MDL children, so two equal names and a third give 3 while the set grows by
  // two.
  EXPECT_EQ(
      3, AAttributeMgrUtils::GetMDLNames(*discovery->GetNamedChild(AOrvString("Default")), names));
  EXPECT_EQ("Other|Same|", Names(names));
  // This node has no MDL child of its own, so nothing is counted.
  EXPECT_EQ(0, AAttributeMgrUtils::GetMDLNames(*discovery, names));
  try {
    AAttributeMgrUtils::GetMDLNames(*discovery->GetNamedChild(AOrvString("USB")), names);
    ADD_FAILURE() << "no exception";
  } catch (const AOrvNotReadyException& e) {
    EXPECT_STREQ("Invalid type in AAttribVal::GetString", e.what());
  }
  // Before was inserted ahead of the throw and stays; After is not reached.
  EXPECT_EQ("Before|Other|Same|", Names(names));
  EXPECT_EQ(AOrvString("Model_X_100"), AAttributeMgrUtils::GetPrinterCodeName(model));
}

}  // namespace
