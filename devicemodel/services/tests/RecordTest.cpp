#include <gtest/gtest.h>

#include <unordered_set>

#include "devicemodel/services/ADMServiceInfoImp.h"
#include "devicemodel/services/DMServiceKeys.h"
#include "tests/support/ModelInfoTestSupport.h"

namespace {

using Dictionary = PlistValue::Dictionary;

class RecordTest : public dmmodelinfo_test::ModelInfoTest {
 protected:
  void SetUp() override {
    ModelInfoTest::SetUp();
    SetLevel("debug");
  }
  static std::shared_ptr<ADMServiceInfoImp> FromURI(const char* uri) {
    return ADMServiceInfoImp::ServiceInfoWithURI(std::string(uri), std::string("com.orv.printer"));
  }
};

struct Hasher {
  std::size_t operator()(const std::shared_ptr<ADMServiceInfoImp>& r) const { return r->Hash(); }
};
struct Same {
  bool operator()(const std::shared_ptr<ADMServiceInfoImp>& a,
                  const std::shared_ptr<ADMServiceInfoImp>& b) const {
    return a->IsEqual(*b);
  }
};

TEST_F(RecordTest, RecordsEqualByURIInAnyCaseAndServiceNameHashEqual) {
  const auto a = FromURI("usb://ORV/Model?serial=X");
  const auto b = FromURI("USB://orv/Model?serial=X");
  const auto other = FromURI("usb://ORV/Model?serial=Y");
  const auto mdns = FromURI("mdns://Model._pdl-datastream._tcp.local.");
  ASSERT_TRUE(a && b && other && mdns);
  EXPECT_TRUE(a->IsEqualToServiceInfo(*b));
  EXPECT_TRUE(a->IsEqual(*b));
  EXPECT_EQ(a->Hash(), b->Hash());
  EXPECT_FALSE(a->IsEqual(*other));
  // The same URI with another service name is another service.
  auto spec = ADMServiceInfoImp::ServiceInfoWithSpec(
      {{kURIProp, "mdns://Model._pdl-datastream._tcp.local."}});
  EXPECT_FALSE(mdns->IsEqualToServiceInfo(*spec));
  spec = ADMServiceInfoImp::ServiceInfoWithSpec(
      {{kURIProp, "MDNS://Model._pdl-datastream._tcp.local."}, {kServiceNameProp, "PRINT"}});
  EXPECT_TRUE(mdns->IsEqual(*spec));
  EXPECT_EQ(mdns->Hash(), spec->Hash());

  std::unordered_set<std::shared_ptr<ADMServiceInfoImp>, Hasher, Same> set{a, b, other, mdns, spec};
  EXPECT_EQ(set.size(), 3u);
}

TEST_F(RecordTest, DeviceRecordsCompareWhatBothHave) {
  const Dictionary serialX{{kSerialNumberParam, "X"}};
  const Dictionary serialY{{kSerialNumberParam, "Y"}};
  const Dictionary addresses12{{kAllIPAddressesParam, PlistValue::Array{"10.0.0.1", "10.0.0.2"}}};
  const Dictionary addresses23{{kAllIPAddressesParam, PlistValue::Array{"10.0.0.2", "10.0.0.3"}}};
  const Dictionary addresses3{{kAllIPAddressesParam, PlistValue::Array{"10.0.0.3"}}};
  const Dictionary macA{{kMACAddressParam, "00.1b.78.0a.05.ff"}};
  const Dictionary macB{{kMACAddressParam, "00.1b.78.0a.05.fe"}};
  const struct {
    const char* what;
    const char* modelB;
    const char* typeB;
    std::optional<Dictionary> paramsA, paramsB;
    bool equal;
  } rows[] = {
      {"nothing to tell them apart", "M", "USB", std::nullopt, std::nullopt, true},
      {"another model", "N", "USB", std::nullopt, std::nullopt, false},
      {"another connection type", "M", "IP", std::nullopt, std::nullopt, false},
      {"two serial numbers", "M", "USB", serialX, serialY, false},
      {"one serial number", "M", "USB", serialX, std::nullopt, true},
      {"addresses shared", "M", "USB", addresses12, addresses23, true},
      {"no address shared", "M", "USB", addresses12, addresses3, false},
      {"two MAC addresses", "M", "USB", macA, macB, false},
      {"one MAC address", "M", "USB", std::nullopt, macB, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const auto a = ADMServiceInfoImp::ServiceInfoWithSpec(
        {{kModelNameProp, "M"}, {kConnectionTypeProp, "USB"}});
    const auto b = ADMServiceInfoImp::ServiceInfoWithSpec(
        {{kModelNameProp, row.modelB}, {kConnectionTypeProp, row.typeB}});
    a->SetConnectionParams(row.paramsA);
    b->SetConnectionParams(row.paramsB);
    EXPECT_EQ(a->IsEqualToDeviceInfo(*b), row.equal);
    EXPECT_EQ(b->IsEqualToDeviceInfo(*a), row.equal);
  }
}

TEST_F(RecordTest, ARecordOfDiscoveryKeepsItsGeneratedURI) {
  const auto record = ADMServiceInfoImp::ServiceInfoWithSpec(
      {{kConnectionTypeProp, "IP"}, {kParamsProp, Dictionary{{kIPAddressParam, "10.0.0.5"}}}});
  EXPECT_EQ(record->Uri(), "socket://10.0.0.5/?bidi");
  // Kept: a later change of the address leaves the URI as it was.
  record->SetConnectionParams(Dictionary{{kIPAddressParam, "10.0.0.6"}});
  EXPECT_EQ(record->Uri(), "socket://10.0.0.5/?bidi");
  const auto read = ADMServiceInfoImp::ServiceInfoWithData(record->DataRepresentation());
  EXPECT_EQ(read->Uri(), "socket://10.0.0.5/?bidi");
}

TEST_F(RecordTest, TheDataFormRoundTripsAndACopyStartsUnresolved) {
  const auto record = FromURI("orvip://10.0.0.5?model=M%201&mac=001B780A05FF&ifid=1");
  ASSERT_TRUE(record);
  record->SetServiceState(kDMServiceResolved);
  record->SetDeviceName(std::string("Office"));
  const auto copy = record->Copy();
  EXPECT_EQ(copy->ServiceState(), kDMServiceNotResolved);
  EXPECT_EQ(copy->DataRepresentation(), record->DataRepresentation());
  EXPECT_EQ(copy->DeviceName(), "Office");
  EXPECT_EQ(copy->ModelName(), "M 1");
  EXPECT_EQ(copy->DeviceClass(), "com.orv.printer");
  EXPECT_EQ(copy->ConnectionType(), "ORVIP");
  EXPECT_EQ(PlistValue(*copy->ConnectionParams()),
            PlistValue(Dictionary{{kIPAddressParam, "10.0.0.5"},
                                  {kMACAddressParam, "00.1b.78.0a.05.ff"},
                                  {kInterfaceNumberParam, "1"}}));
  EXPECT_TRUE(copy->IsEqual(*record));

  // Garbage gives an empty record; no data gives none.
  const auto garbage = ADMServiceInfoImp::ServiceInfoWithData(NSData{'b', 'p', 'l', 'i', 's', 't'});
  ASSERT_TRUE(garbage);
  EXPECT_FALSE(garbage->DataRepresentation());
  EXPECT_FALSE(garbage->Uri());
  const auto notADictionary = ADMServiceInfoImp::ServiceInfoWithData(
      PlistValue(PlistValue::Array{"URI"}).PropertyListData(kCFPropertyListBinaryFormat_v1_0));
  EXPECT_FALSE(notADictionary->DataRepresentation());
  EXPECT_FALSE(ADMServiceInfoImp::ServiceInfoWithData(std::nullopt));
}

TEST_F(RecordTest, CreationRefusesMissingValuesAndBadURIsAndSaysSo) {
  EXPECT_FALSE(ADMServiceInfoImp::ServiceInfoWithURI(std::nullopt, std::string("c")));
  EXPECT_FALSE(ADMServiceInfoImp::ServiceInfoWithURI(std::string("usb://Orv/M"), std::nullopt));
  EXPECT_FALSE(FromURI("usb://Acme/M?serial=1"));
  const std::string log = LogText();
  for (const char* message :
       {"ServiceInfo: cannot create a service info with unknown URI or device class (URI "
        "'(null)', device class 'c')",
        "ServiceInfo: cannot create a service info with unknown URI or device class (URI "
        "'usb://Orv/M', device class '(null)')",
        "ServiceInfo: service info cannot be created with invalid URI 'usb://Acme/M?serial=1'."}) {
    EXPECT_NE(log.find(message), std::string::npos) << message << "\n" << log;
  }
}

TEST_F(RecordTest, SettersMergeParametersAndANewModelDropsTheModelInformation) {
  const auto record = FromURI("usb://Orv/First?serial=1");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->DeviceName(), "First");  // no name of its own: the model's
  const auto first = record->ModelInfo();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->ModelName(), "First");
  record->SetModelName(std::string("First"));
  EXPECT_EQ(record->ModelInfo(), first);
  record->SetModelName(std::nullopt);
  EXPECT_EQ(record->ModelName(), "First");
  record->SetModelName(std::string("Second"));
  ASSERT_TRUE(record->ModelInfo());
  EXPECT_NE(record->ModelInfo(), first);
  EXPECT_EQ(record->ModelInfo()->ModelName(), "Second");
  // Model information set is kept as it is, until the next new model name.
  record->SetModelInfo(first);
  EXPECT_EQ(record->ModelInfo(), first);
  record->SetModelName(std::string("Second"));
  EXPECT_EQ(record->ModelInfo(), first);
  record->SetModelName(std::string("Third"));
  EXPECT_NE(record->ModelInfo(), first);

  record->SetConnectionParams(std::nullopt);
  record->SetConnectionParams(Dictionary{{kSerialNumberParam, "2"}, {kIPAddressParam, "10.0.0.5"}});
  EXPECT_EQ(PlistValue(*record->ConnectionParams()),
            PlistValue(Dictionary{{kSerialNumberParam, "2"}, {kIPAddressParam, "10.0.0.5"}}));
  const auto bare = ADMServiceInfoImp::ServiceInfoWithSpec({});
  bare->SetConnectionParams(Dictionary{{kIPAddressParam, "10.0.0.7"}});
  EXPECT_EQ(PlistValue(*bare->ConnectionParams()),
            PlistValue(Dictionary{{kIPAddressParam, "10.0.0.7"}}));
}

}  // namespace
