#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "devicemodel/services/ADMServiceInfoImp.h"
#include "devicemodel/services/ADMServiceURIParser.h"
#include "devicemodel/services/DMServiceKeys.h"
#include "tests/support/DMTestSupport.h"

namespace {

using Dictionary = PlistValue::Dictionary;
using Flat = std::map<std::string, std::string>;

// The components as "key" and "params.key" entries.
Flat Flatten(const Dictionary& components) {
  Flat flat;
  for (const auto& [key, value] : components) {
    if (const Dictionary* params = value.AsDictionary()) {
      for (const auto& [name, param] : *params) {
        flat["params." + name] = param.AsString() ? *param.AsString() : param.Description();
      }
    } else {
      flat[key] = value.AsString() ? *value.AsString() : value.Description();
    }
  }
  return flat;
}

// A record of the properties it is made with; its device name falls back
// to its model name, as records' do.
class Record : public ADMDeviceInfo {
 public:
  explicit Record(Dictionary properties) : fProperties(std::move(properties)) {}
  std::optional<std::string> DeviceName() const override {
    auto name = Text(kDeviceNameProp);
    return name ? name : ModelName();
  }
  std::optional<std::string> DeviceClass() const override { return Text(kDeviceClassProp); }
  std::optional<std::string> ModelName() const override { return Text(kModelNameProp); }
  std::optional<std::string> VendorName() const override { return Text(kVendorNameProp); }
  std::optional<std::string> ConnectionType() const override { return Text(kConnectionTypeProp); }
  std::optional<Dictionary> ConnectionParams() const override {
    const PlistValue* params = fProperties.Find(kParamsProp);
    if (!params || !params->AsDictionary()) return std::nullopt;
    return *params->AsDictionary();
  }
  bool IsReachable() const override { return false; }

 private:
  std::optional<std::string> Text(const char* key) const {
    const PlistValue* value = fProperties.Find(key);
    if (!value || !value->AsString()) return std::nullopt;
    return *value->AsString();
  }
  Dictionary fProperties;
};

class ServiceURITest : public dmbase_test::DMTest {
 protected:
  void SetUp() override {
    DMTest::SetUp();
    SetLevel("debug");
  }
  // What the log gained since the last call.
  std::string NewLines() {
    const std::string text = LogText();
    const std::string lines = text.substr(std::min(fSeen, text.size()));
    fSeen = text.size();
    return lines;
  }
  std::size_t fSeen = 0;
};

struct ParseRow {
  const char* uri;
  std::optional<Flat> components;  // nothing: the URI is refused
};

TEST_F(ServiceURITest, ParsesEveryFormAndRefusesMalformedOnes) {
  const ParseRow rows[] = {
      // The scheme in any case; the trailing dot makes the fifth part.
      {"MDNS://Name._pdl-datastream._tcp.local.",
       Flat{{"connectionType", "Rendezvous"},
            {"deviceName", "Name"},
            {"serviceName", "PRINT"},
            {"params.RendezvousAddress", "Name.local."}}},
      {"mdns://My%20Printer._printer._tcp.local./?bidi",
       Flat{{"connectionType", "Rendezvous"},
            {"deviceName", "My Printer"},
            {"serviceName", "PRINT"},
            {"params.RendezvousAddress", "My%20Printer.local."}}},
      {"mdns://A%2EB._scanner._tcp.local.", Flat{{"connectionType", "Rendezvous"},
                                                 {"deviceName", "A.B"},
                                                 {"params.RendezvousAddress", "A.B.local."}}},
      {"mdns://Name._pdl-datastream._tcp.local", std::nullopt},
      {"mdns:///x", std::nullopt},
      // Vendors: ours in either name and case pass, another maker's fails.
      {"usb://Orv/M?serial=1", Flat{{"connectionType", "USB"},
                                    {"vendorName", "Orv"},
                                    {"modelName", "M"},
                                    {"params.SerialNumber", "1"}}},
      {"usb://ORVANE/M?x=1&Serial=2&serial=3", Flat{{"connectionType", "USB"},
                                                    {"vendorName", "ORVANE"},
                                                    {"modelName", "M"},
                                                    {"params.SerialNumber", "3"}}},
      {"usb://Acme/M?serial=1", std::nullopt},
      // Split first, unescaped after; keys only at an item's start.
      {"usb://Orv/A%2FB%3FC%26D%3AE?serial=1", Flat{{"connectionType", "USB"},
                                                    {"vendorName", "Orv"},
                                                    {"modelName", "A/B?C&D:E"},
                                                    {"params.SerialNumber", "1"}}},
      {"usb://Orv/M?xserial=2",
       Flat{{"connectionType", "USB"}, {"vendorName", "Orv"}, {"modelName", "M"}}},
      {"usb://Orv", std::nullopt},
      {"usb://Orv/?serial=1", std::nullopt},
      {"usb:///M?serial=1", std::nullopt},
      // Sockets: port, a host name kept as it is, an IPv6 literal.
      {"socket://10.0.0.5:9100",
       Flat{{"connectionType", "IP"}, {"params.IPAddress", "10.0.0.5"}, {"params.IPPort", "9100"}}},
      {"socket://printer.invalid:9100", Flat{{"connectionType", "IP"},
                                             {"deviceName", "printer.invalid"},
                                             {"params.IPAddress", "printer.invalid"},
                                             {"params.IPPort", "9100"}}},
      {"socket://fe80::1", Flat{{"connectionType", "IP"}, {"params.IPAddress", "fe80::1"}}},
      {"socket://[fe80::1]:9101/?bidi",
       Flat{{"connectionType", "IP"}, {"params.IPAddress", "fe80::1"}, {"params.IPPort", "9101"}}},
      {"socket://[fe80::1]", Flat{{"connectionType", "IP"}, {"params.IPAddress", "fe80::1"}}},
      {"socket://[fe80::1", std::nullopt},
      {"socket://[fe80::1]9101", std::nullopt},
      // User information of every form is dropped before host and port.
      {"ipp://alice:S3cretPW@127.0.0.1:631/printers/q",
       Flat{
           {"connectionType", "IPP"}, {"params.IPAddress", "127.0.0.1"}, {"params.IPPort", "631"}}},
      {"lpd://alice@host/q",
       Flat{{"connectionType", "LPD"}, {"deviceName", "host"}, {"params.IPAddress", "host"}}},
      {"socket://a:b@c@10.0.0.5:9100",
       Flat{{"connectionType", "IP"}, {"params.IPAddress", "10.0.0.5"}, {"params.IPPort", "9100"}}},
      {"usb://alice:pw@Orv/M?serial=1", Flat{{"connectionType", "USB"},
                                             {"vendorName", "Orv"},
                                             {"modelName", "M"},
                                             {"params.SerialNumber", "1"}}},
      {"mdns://alice:pw@Name._pdl-datastream._tcp.local.",
       Flat{{"connectionType", "Rendezvous"},
            {"deviceName", "Name"},
            {"serviceName", "PRINT"},
            {"params.RendezvousAddress", "Name.local."}}},
      {"bluetooth://alice:pw@00.1b.78.0a.05.ff",
       Flat{{"connectionType", "Bluetooth"}, {"params.MACAddress", "00.1b.78.0a.05.ff"}}},
      {"vessik://admin:pw@10.0.0.5:M/1%3a00.1b.78.0a.05.ff",
       Flat{{"connectionType", "ORVIP"},
            {"modelName", "M"},
            {"params.IPAddress", "10.0.0.5"},
            {"params.MACAddress", "00.1b.78.0a.05.ff"},
            {"params.InterfaceNumber", "1"}}},
      {"orvip://admin:pw@10.0.0.5:9101/?model=M&mac=001b780a05ff&ifid=1",
       Flat{{"connectionType", "ORVIP"},
            {"modelName", "M"},
            {"params.IPAddress", "10.0.0.5"},
            {"params.IPPort", "9101"},
            {"params.MACAddress", "00.1b.78.0a.05.ff"},
            {"params.InterfaceNumber", "1"}}},
      {"orvip://admin:pw@127.0.0.1/", std::nullopt},
      {"ipp://10.0.0.5/vendor=orv&PRODUCT=X%2FY%26Z", Flat{{"connectionType", "IPP"},
                                                           {"vendorName", "orv"},
                                                           {"modelName", "X/Y&Z"},
                                                           {"params.IPAddress", "10.0.0.5"}}},
      {"lpd://10.0.0.5/vendor=Acme", std::nullopt},
      {"lpd:///vendor=orv", std::nullopt},
      // orvip: a 12-character mac is dotted; another length counts as none.
      {"orvip://10.0.0.5?model=M%201&mac=001B780A05FF&ifid=1&v=2",
       Flat{{"connectionType", "ORVIP"},
            {"modelName", "M 1"},
            {"params.IPAddress", "10.0.0.5"},
            {"params.MACAddress", "00.1b.78.0a.05.ff"},
            {"params.InterfaceNumber", "1"}}},
      {"orvip://10.0.0.5?model=M&mac=00:1b:78:0a:05:ff&ifid=1",
       Flat{{"connectionType", "ORVIP"}, {"modelName", "M"}, {"params.IPAddress", "10.0.0.5"}}},
      {"orvip://10.0.0.5?model=M&mac=001b780a05ff",
       Flat{{"connectionType", "ORVIP"},
            {"modelName", "M"},
            {"params.IPAddress", "10.0.0.5"},
            {"params.MACAddress", "00.1b.78.0a.05.ff"}}},
      // Without a query (or a model) the older form is read.
      {"orvip://10.0.0.5:M%2F2/1%3a00.1b.78.0a.05.ff",
       Flat{{"connectionType", "ORVIP"},
            {"modelName", "M/2"},
            {"params.IPAddress", "10.0.0.5"},
            {"params.MACAddress", "00.1b.78.0a.05.ff"},
            {"params.InterfaceNumber", "1"}}},
      {"orvip://10.0.0.5?mac=001B780A05FF", std::nullopt},
      {"vessik://10.0.0.5:M/1",
       Flat{{"connectionType", "ORVIP"}, {"modelName", "M"}, {"params.IPAddress", "10.0.0.5"}}},
      {"vessik://10.0.0.5", std::nullopt},
      {"bluetooth://00.1b.78.0a.05.ff?vendor=Orv",
       Flat{{"connectionType", "Bluetooth"},
            {"vendorName", "Orv"},
            {"params.MACAddress", "00.1b.78.0a.05.ff"}}},
      // Not ours, or no URL at all.
      {"http://10.0.0.5/", std::nullopt},
      {"usb://Orv/M x?serial=1", std::nullopt},
      {"usb://Orv/M%zz", std::nullopt},
      {"", std::nullopt},
  };
  for (const ParseRow& row : rows) {
    SCOPED_TRACE(row.uri);
    ADMServiceURIParser parser;
    ASSERT_EQ(parser.ParseURI(row.uri), row.components.has_value());
    if (row.components) {
      ASSERT_TRUE(parser.Components());
      EXPECT_EQ(Flatten(*parser.Components()), *row.components);
    }
  }
}

TEST_F(ServiceURITest, RefusalsSayWhy) {
  const struct {
    const char* uri;
    const char* message;  // nothing logged when empty
  } rows[] = {
      {"usb://Acme/M?serial=1",
       "W ServiceInfo: vendor 'Acme' is not supported, service info for uri "
       "'usb://Acme/M?serial=1' was not created."},
      {"http://x/",
       "D ServiceInfo: unknown connection type 'http' of 'http://x/' URI, service info is not "
       "created."},
      {"usb://Orv", "W ServiceInfo: service info has been created with not valid URI 'usb://Orv'."},
      {"not a url", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.uri);
    ADMServiceURIParser parser;
    EXPECT_FALSE(parser.ParseURI(row.uri));
    const std::string log = NewLines();
    if (*row.message) {
      EXPECT_NE(log.find(std::string(row.message).substr(2)), std::string::npos) << log;
      EXPECT_EQ(log.substr(0, 2), std::string(row.message).substr(0, 2));
    } else {
      EXPECT_EQ(log, "");
    }
  }
}

// A record made of a URI with user information keeps none of it: not in
// its URI, its properties or the log.
TEST_F(ServiceURITest, RecordsKeepNoUserInformation) {
  const struct {
    const char* uri;
    const char* kept;  // the record's URI
  } rows[] = {
      {"ipp://alice:S3cretPW@127.0.0.1:631/printers/q", "ipp://127.0.0.1:631/printers/q"},
      {"lpd://alice:S3cretPW@host/q", "lpd://host/q"},
      {"socket://alice:S3cretPW@10.0.0.5:9100", "socket://10.0.0.5:9100"},
      {"usb://alice:S3cretPW@Orv/M?serial=1", "usb://Orv/M?serial=1"},
      {"mdns://alice:S3cretPW@Name._pdl-datastream._tcp.local.",
       "mdns://Name._pdl-datastream._tcp.local."},
      {"bluetooth://alice:S3cretPW@00.1b.78.0a.05.ff", "bluetooth://00.1b.78.0a.05.ff"},
      {"vessik://alice:S3cretPW@10.0.0.5:M/1%3a00.1b.78.0a.05.ff",
       "vessik://10.0.0.5:M/1%3a00.1b.78.0a.05.ff"},
      {"orvip://alice:S3cretPW@10.0.0.5/?model=M&mac=001b780a05ff&ifid=1",
       "orvip://10.0.0.5/?model=M&mac=001b780a05ff&ifid=1"},
      {"orvip://alice:S3cretPW@127.0.0.1/", nullptr},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.uri);
    const auto record = ADMServiceInfoImp::ServiceInfoWithURI(std::string(row.uri),
                                                              std::string(kPrinterDeviceClass));
    const std::string log = NewLines();
    EXPECT_EQ(log.find("S3cretPW"), std::string::npos) << log;
    EXPECT_EQ(log.find("alice"), std::string::npos) << log;
    if (!row.kept) {
      EXPECT_FALSE(record);
      continue;
    }
    ASSERT_TRUE(record);
    EXPECT_EQ(record->Uri(), row.kept);
    const auto data = record->DataRepresentation();
    ASSERT_TRUE(data);
    const std::string properties(data->begin(), data->end());
    EXPECT_EQ(properties.find("S3cretPW"), std::string::npos) << properties;
    EXPECT_EQ(properties.find("alice"), std::string::npos) << properties;
  }
}

TEST_F(ServiceURITest, AnotherParseStartsAfresh) {
  ADMServiceURIParser parser;
  ASSERT_TRUE(parser.ParseURI("usb://Orv/M?serial=1"));
  ASSERT_TRUE(parser.ParseURI("socket://10.0.0.5"));
  EXPECT_EQ(Flatten(*parser.Components()),
            (Flat{{"connectionType", "IP"}, {"params.IPAddress", "10.0.0.5"}}));
  EXPECT_FALSE(parser.ParseURI("http://x/"));
  EXPECT_FALSE(parser.Components());
}

struct GenerateRow {
  Dictionary record;
  std::optional<std::string> uri;
  const char* message;  // the debug line when the URI is refused, "%@" the params
};

TEST_F(ServiceURITest, GeneratesEachTypesFormAndReadsItBack) {
  const Dictionary orvipParams{{kIPAddressParam, "10.0.0.5"},
                               {kMACAddressParam, "00.1b.78.0a.05.ff"},
                               {kInterfaceNumberParam, "1"}};
  Dictionary orvipPort = orvipParams;
  orvipPort.Set(kIPPortParam, "9101");
  const Dictionary noMAC{{kIPAddressParam, "10.0.0.5"}, {kInterfaceNumberParam, "1"}};
  const Dictionary noInterface{{kIPAddressParam, "10.0.0.5"},
                               {kMACAddressParam, "00.1b.78.0a.05.ff"}};
  const GenerateRow rows[] = {
      {{{kConnectionTypeProp, "USB"},
        {kVendorNameProp, "Orv"},
        {kModelNameProp, "A/B?C&D:E"},
        {kParamsProp, Dictionary{{kSerialNumberParam, "S&1"}}}},
       "usb://Orv/A%2FB%3FC%26D%3AE?serial=S%261",
       ""},
      {{{kConnectionTypeProp, "USB"},
        {kModelNameProp, "M"},
        {kParamsProp, Dictionary{{kSerialNumberParam, "1"}}}},
       std::nullopt,
       "ServiceInfo: cannot generate an USB URI with unknown vendor or model."},
      {{{kConnectionTypeProp, "USB"}, {kVendorNameProp, "Orv"}, {kModelNameProp, "M"}},
       std::nullopt,
       "ServiceInfo: cannot generate an USB URI with unknown serial number (connection "
       "parameters %@)."},
      {{{kConnectionTypeProp, "Rendezvous"}, {kDeviceNameProp, "My Printer"}},
       "mdns://My%20Printer._pdl-datastream._tcp.local./?bidi",
       ""},
      {{{kConnectionTypeProp, "Rendezvous"}},
       std::nullopt,
       "ServiceInfo: cannot generate an MDNS URI with unknown Bonjour name"},
      {{{kConnectionTypeProp, "ORVIP"}, {kModelNameProp, "M 1"}, {kParamsProp, orvipParams}},
       "orvip://10.0.0.5/?model=M%201&mac=001b780a05ff&ifid=1",
       ""},
      {{{kConnectionTypeProp, "ORVIP"}, {kModelNameProp, "M&1"}, {kParamsProp, orvipPort}},
       "orvip://10.0.0.5:9101/?model=M%261&mac=001b780a05ff&ifid=1",
       ""},
      {{{kConnectionTypeProp, "ORVIP"}, {kParamsProp, orvipParams}},
       std::nullopt,
       "ServiceInfo: cannot generate an ORVIP URI with unknown model"},
      {{{kConnectionTypeProp, "ORVIP"}, {kModelNameProp, "M"}},
       std::nullopt,
       "ServiceInfo: cannot generate an ORVIP URI with unknown IP address (connection "
       "parameters %@)."},
      {{{kConnectionTypeProp, "ORVIP"}, {kModelNameProp, "M"}, {kParamsProp, noMAC}},
       std::nullopt,
       "ServiceInfo: cannot generate an ORVIP URI with unknown MAC address (connection "
       "parameters %@)."},
      {{{kConnectionTypeProp, "ORVIP"}, {kModelNameProp, "M"}, {kParamsProp, noInterface}},
       std::nullopt,
       "ServiceInfo: cannot generate an ORVIP URI with unknown interface number (connection "
       "parameters %@)."},
      {{{kConnectionTypeProp, "IP"},
        {kParamsProp, Dictionary{{kIPAddressParam, "10.0.0.5"}, {kIPPortParam, "9100"}}}},
       "socket://10.0.0.5:9100/?bidi",
       ""},
      {{{kConnectionTypeProp, "IP"}, {kParamsProp, Dictionary{{kIPAddressParam, "10.0.0.5"}}}},
       "socket://10.0.0.5/?bidi",
       ""},
      {{{kConnectionTypeProp, "IP"},
        {kParamsProp, Dictionary{{kIPAddressParam, "fe80::1"}, {kIPPortParam, "9101"}}}},
       "socket://[fe80::1]:9101/?bidi",
       ""},
      {{{kConnectionTypeProp, "IP"}, {kParamsProp, Dictionary{{kIPAddressParam, "fe80::1"}}}},
       "socket://fe80::1/?bidi",
       ""},
      {{{kConnectionTypeProp, "IP"}},
       std::nullopt,
       "ServiceInfo: cannot generate an Socket URI with unknown IP address (connection "
       "parameters %@)."},
      {{{kConnectionTypeProp, "Bluetooth"},
        {kParamsProp, Dictionary{{kMACAddressParam, "00.1b.78.0a.05.ff"}}}},
       "bluetooth://00.1b.78.0a.05.ff",
       ""},
      {{{kConnectionTypeProp, "Bluetooth"}},
       std::nullopt,
       "ServiceInfo: cannot generate an Bluetooth URI with unknown MAC address (connection "
       "parameters %@)."},
      // No form of their own, or no type at all: nothing, and nothing said.
      {{{kConnectionTypeProp, "IPP"}, {kParamsProp, Dictionary{{kIPAddressParam, "10.0.0.5"}}}},
       std::nullopt,
       ""},
      {{{kConnectionTypeProp, "LPD"}, {kParamsProp, Dictionary{{kIPAddressParam, "10.0.0.5"}}}},
       std::nullopt,
       ""},
      {{{kConnectionTypeProp, "x"}}, std::nullopt, ""},
      {{}, std::nullopt, ""},
  };
  for (const GenerateRow& row : rows) {
    const Record record(row.record);
    SCOPED_TRACE(PlistValue(row.record).Description());
    const auto uri = ADMServiceURIGenerator().GenerateURIForServiceInfo(&record);
    const std::string log = NewLines();
    EXPECT_EQ(uri, row.uri);
    std::string message = row.message;
    if (const std::size_t at = message.find("%@"); at != std::string::npos) {
      const auto params = record.ConnectionParams();
      message.replace(at, 2, params ? PlistValue(*params).Description() : "(null)");
    }
    if (message.empty()) {
      EXPECT_EQ(log, "");
    } else {
      EXPECT_EQ(log.substr(0, 2), "D ");
      EXPECT_NE(log.find(message), std::string::npos) << log;
    }
    if (!uri) continue;
    // What was written reads back as the record's own values.
    ADMServiceURIParser parser;
    ASSERT_TRUE(parser.ParseURI(*uri));
    const Flat read = Flatten(*parser.Components());
    for (const auto& [key, value] : Flatten(row.record)) {
      if (key == "params.RendezvousAddress") continue;
      const auto found = read.find(key);
      ASSERT_NE(found, read.end()) << key;
      EXPECT_EQ(found->second, value) << key;
    }
  }
  EXPECT_FALSE(ADMServiceURIGenerator().GenerateURIForServiceInfo(nullptr));
}

}  // namespace
