// The command provider base: template substitution, the template cache,
// parameter serialization, handlers and job parameters.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "driver/pdl/PDLServer/APDLServer.h"
#include "platform/orvutils/AutoResource.h"
#include "platform/orvutils/settings/AJobSettings.h"
#include "tests/support/PrinterInformationDouble.h"

namespace {

using namespace com_orv_cups_tessel1_util_1_0;

std::string Text(const ABuffer& bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

ABuffer Bytes(const std::string& text) { return ABuffer(text.data(), text.size()); }

// A model holding command templates that counts how often each is fetched;
// an unknown key fails as the attribute tree does.
class TemplateModel : public PrinterInformationStub {
 public:
  ABuffer GetPDLString(const AOrvString& key) const override {
    std::string const name = key.GetCString();
    // Counted before the look-up, so that failed fetches are counted too.
    ++fetches[name];
    const auto found = templates.find(name);
    if (found == templates.end()) {
      throw AOrvNotFoundException("no template " + name);
    }
    return found->second;
  }
  std::map<std::string, ABuffer> templates;
  mutable std::map<std::string, int> fetches;
};

// A concrete server with a few handlers of its own.
class TestServer : public APDLServer {
 public:
  // The handlers include a key registered twice, two keys that differ only in case, one that goes
  // through a template, one that throws and one that holds an empty function.
  void RegisterHandlerFxns() override {
    RegisterHandler(AOrvString("pdl-first"), [] { return Bytes("first"); });
    RegisterHandler(AOrvString("pdl-twice"), [] { return Bytes("one"); });
    RegisterHandler(AOrvString("pdl-twice"), [] { return Bytes("two"); });
    RegisterHandler(AOrvString("Pdl-First"), [] { return Bytes("upper"); });
    RegisterHandler(AOrvString("pdl-template"),
                    [this] { return GetPDLString(AOrvString("tpl"), 7ul, Bytes("x")); });
    RegisterHandler(AOrvString("pdl-failing"),
                    []() -> ABuffer { throw AOrvInternalException("handler failed"); });
    RegisterHandler(AOrvString("pdl-empty"), Handler());
  }
  // A handler registered after keys were asked for.
  void RegisterLate(const char* key, const std::string& answer) {
    // The answer is captured by value, because the handler runs after this call has returned.
    RegisterHandler(AOrvString(key), [answer] { return Bytes(answer); });
  }
};

class PDLServerTest : public testing::Test {
 protected:
  PDLServerTest() {
    // The server is made through the class factory and not with a plain constructor, so it
    // receives its construction record and its handlers are in place before a test uses it.
    ACRPDLServerEnvir::AConstructParam param{&model, &settings};
    server.reset(ABasicClassFactory<TestServer, KeyClassFactoryProtocol>::CreateObject(&param));
  }
  // The model and the settings are declared before the server so that they outlive it: the server
  // is given pointers to both and is destroyed first.
  TemplateModel model;
  AJobSettings settings;
  AutoResource<TestServer> server;
};

TEST_F(PDLServerTest, SubstitutesTemplateParameters) {
  std::string const notEnough = "Not enough parameters provided in APrinter::GetPCLString";
  std::string const badNumber =
      "Bad parameter number (0) in the XML file in APrinter::GetPCLString";
  // A marker is $%, digits, %$. Zero or no digits is a bad number and is reported even when there
  // are no parameters, so that check comes before the count. A huge number counts as too large and
  // doesn't wrap round. After a start that isn't a marker, the scan goes on inside it: in
  // "$%2$%1%$" the text "$%2" is kept and the marker behind it is replaced, giving "$%2p".
  // Inserted parameters are not scanned again.
  struct Case {
    const char* name;
    std::string templateText;
    std::vector<std::string> parameters;
    std::string expected;  // the bytes, or the message of the failure
  } const cases[] = {
      {"no marker",
       "plain\x1b"
       "E",
       {"unused"},
       "plain\x1b"
       "E"},
      {"one parameter", "A$%1%$B", {"xy"}, "AxyB"},
      {"used twice", "$%1%$-$%1%$", {"7"}, "7-7"},
      {"leading zero", "$%01%$", {"p"}, "p"},
      {"second of two", "<$%2%$|$%1%$>", {"a", "bc"}, "<bc|a>"},
      {"empty parameter", "[$%1%$]", {""}, "[]"},
      {"number too large", "$%2%$", {"p"}, notEnough},
      {"no parameters", "$%1%$", {}, notEnough},
      {"digits beyond any count", "$%99999999999999999999999999%$", {"p"}, notEnough},
      {"zero", "$%0%$", {"p"}, badNumber},
      {"zero without parameters", "$%00%$", {}, badNumber},
      {"no digits", "$%%$", {"p"}, badNumber},
      {"not a marker", "$%x%$$%1%$", {"p"}, "$%x%$p"},
      {"a start inside a non-marker", "$%2$%1%$", {"p"}, "$%2p"},
      {"a parameter that looks like a marker", "$%1%$$%2%$", {"$%2%$", "q"}, "$%2%$q"},
      {"a start without an end", "a$%1%$ b $%1", {"p"}, "ap b $%1"},
      {"an end before the start", "%$$%1", {"p"}, "%$$%1"},
      {"the end right after the start", "$%$", {"p"}, "$%$"},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Each case has its own key, otherwise the cache would answer with the template of an earlier
    // case.
    std::string const key = "tpl-" + std::to_string(n++);
    model.templates[key] = Bytes(c.templateText);
    std::vector<ABuffer> parameters;
    for (const std::string& p : c.parameters) parameters.push_back(Bytes(p));
    std::string result;
    // Only bad-parameter errors become a result to compare. Any other exception fails the test.
    try {
      result = Text(server->GetPDLString(AOrvString(key.c_str()), parameters));
    } catch (const AOrvBadParameterException& error) {
      result = error.what();
    }
    EXPECT_EQ(result, c.expected) << c.name;
    // The cached template is never changed by a substitution.
    EXPECT_EQ(Text(server->GetPDLString(AOrvString(key.c_str()).GetCFString())), c.templateText)
        << c.name;
    // Both calls above, with and without substitution, are served by a single fetch.
    EXPECT_EQ(model.fetches[key], 1) << c.name;
  }
}

TEST_F(PDLServerTest, FetchesEachTemplateOnce) {
  model.templates["pdl-reset"] = Bytes(
      "\x1b"
      "E");
  // An empty template is a valid cache entry, so an empty result must not be taken for a missing
  // one.
  model.templates["pdl-nothing"] = ABuffer();
  const ABuffer first = server->GetPDLString(CFSTR("pdl-reset"));
  // The two forms of the call use different key types but share one cache entry.
  const ABuffer second = server->GetPDLString(AOrvString("pdl-reset"), std::vector<ABuffer>{});
  EXPECT_EQ(model.fetches["pdl-reset"], 1);
  // Without markers the result shares the cached bytes.
  EXPECT_EQ(first.data(), second.data());
  EXPECT_EQ(server->GetPDLString(CFSTR("pdl-nothing")).size(), 0u);
  EXPECT_EQ(server->GetPDLString(CFSTR("pdl-nothing")).size(), 0u);
  EXPECT_EQ(model.fetches["pdl-nothing"], 1);
  // A failed fetch is not cached.
  EXPECT_THROW(server->GetPDLString(CFSTR("pdl-missing")), AOrvNotFoundException);
  // The second attempt asks the model again, which makes two counted fetches.
  EXPECT_THROW(server->GetPDLString(CFSTR("pdl-missing")), AOrvNotFoundException);
  EXPECT_EQ(model.fetches["pdl-missing"], 2);
  // The raw form asks every time.
  server->GetPrinterPDL(AOrvString("pdl-reset"));
  EXPECT_EQ(model.fetches["pdl-reset"], 2);
  server->ClearCache();
  server->GetPDLString(CFSTR("pdl-reset"));
  // The three fetches are the first cached read, the raw read and the read after the cache was
  // cleared.
  EXPECT_EQ(model.fetches["pdl-reset"], 3);
  // The map held two templates before it was cleared, and only the one asked for again is back.
  EXPECT_EQ(CFDictionaryGetCount(server->GetMap()), 1);
}

// Character types give one raw byte, so 65 is "A", while the wider integers give decimal text. A
// double is written with at most ten significant digits and without trailing zeros, so
// 1234567890123 becomes 1.23456789e+12. Strings give their UTF-8 bytes.
TEST(SerializeParamTest, GivesTheBytesOfEachType) {
  struct Case {
    const char* name;
    ABuffer bytes;
    std::string expected;
  } const cases[] = {
      {"unsigned char", APDLServer::SerializeParam(static_cast<unsigned char>(65)), "A"},
      {"signed char", APDLServer::SerializeParam(static_cast<signed char>(-1)), "\xff"},
      {"double", APDLServer::SerializeParam(0.5), "0.5"},
      {"double, ten digits", APDLServer::SerializeParam(2.0 / 3.0), "0.6666666667"},
      {"double, exponent", APDLServer::SerializeParam(1e-5), "1e-05"},
      {"double, large", APDLServer::SerializeParam(1234567890123.0), "1.23456789e+12"},
      {"short", APDLServer::SerializeParam(static_cast<short>(-1)), "-1"},
      {"unsigned short", APDLServer::SerializeParam(static_cast<unsigned short>(65535)), "65535"},
      {"long", APDLServer::SerializeParam(-123456789012L), "-123456789012"},
      {"unsigned long", APDLServer::SerializeParam(4294967296UL), "4294967296"},
      {"C string", APDLServer::SerializeParam("abc"), "abc"},
      {"string",
       APDLServer::SerializeParam(AOrvString("gr\xc3\xbc\xc3\x9f", kCFStringEncodingUTF8)),
       "gr\xc3\xbc\xc3\x9f"},
      {"empty string", APDLServer::SerializeParam(AOrvString("")), ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Text(c.bytes), c.expected) << c.name;
  }
  // An empty string gives a buffer without storage, not just one of length zero.
  EXPECT_EQ(APDLServer::SerializeParam(AOrvString("")).data(), nullptr);
  const ABuffer shared = Bytes("shared");
  // A value that is already a buffer is passed on without copying its bytes.
  EXPECT_EQ(APDLServer::SerializeParam(shared).data(), shared.data());
}

// Arguments are numbered from 1 in call order, whatever order the template uses them in. The mixed
// template names them backwards, so -3, 0.25 and c join to "-30.25c".
TEST_F(PDLServerTest, SerializesTypedArgumentsInOrder) {
  model.templates["tpl"] = Bytes("w=$%1%$ s=$%2%$");
  EXPECT_EQ(Text(server->GetPDL(AOrvString("pdl-template"))), "w=7 s=x");
  model.templates["tpl-mixed"] = Bytes("$%3%$$%2%$$%1%$");
  EXPECT_EQ(Text(server->GetPDLString(AOrvString("tpl-mixed"), static_cast<unsigned char>('c'),
                                      0.25, static_cast<short>(-3))),
            "-30.25c");
}

TEST_F(PDLServerTest, RunsTheHandlerOfAKey) {
  struct Case {
    const char* key;
    std::string expected;
  } const cases[] = {
      {"pdl-first", "first"},
      {"Pdl-First", "upper"},  // keys differing in case are different keys
      {"pdl-twice", "two"},    // the later registration replaces the earlier
      {"pdl-unknown", ""},     // no handler: empty bytes, no error
  };
  // Each key through a new key object, twice through one object (a key's
  // handler is found once) and through a text built by appending.
  for (const Case& c : cases) {
    EXPECT_EQ(Text(server->GetPDL(AOrvString(c.key))), c.expected) << c.key;
    const AOrvString kept(c.key);
    AOrvString built;
    built.Append(c.key);
    // The second round repeats the look-up with a key object that has already found its handler,
    // or has already found none.
    for (int round = 0; round < 2; ++round) {
      EXPECT_EQ(Text(server->GetPDL(kept)), c.expected) << c.key << " kept, round " << round;
      EXPECT_EQ(Text(server->GetPDL(built)), c.expected) << c.key << " built, round " << round;
    }
  }
  // A registration after the first look-up is seen by the same key object.
  const AOrvString late("pdl-late");
  // The miss must not be remembered for good: the same key object has to find the handler once it
  // is registered.
  EXPECT_EQ(Text(server->GetPDL(late)), "");
  server->RegisterLate("pdl-late", "late");
  EXPECT_EQ(Text(server->GetPDL(late)), "late");
  server->RegisterLate("pdl-first", "replaced");
  // A new registration also replaces a handler that has already been run.
  EXPECT_EQ(Text(server->GetPDL(AOrvString("pdl-first"))), "replaced");
  EXPECT_EQ(server->GetPDL(AOrvString("pdl-unknown")).data(), nullptr);
  // An exception thrown by a handler reaches the caller unchanged.
  EXPECT_EQ(MessageOf([&] { server->GetPDL(AOrvString("pdl-failing")); }), "handler failed");
  // A registered but empty handler differs from an unknown key: it is found and called, and the
  // empty std::function throws.
  EXPECT_THROW(server->GetPDL(AOrvString("pdl-empty")), std::bad_function_call);

  // The registry on its own throws for an unknown key, where the server answers with empty bytes.
  AFunctionRegistry<APDLServer::Handler> registry;
  EXPECT_EQ(MessageOf([&] { registry.Create(AOrvString("none")); }),
            "Key not found in AFunctionRegistry::Create");
}

// Setting parameters merges them into those already held: a repeated key takes the newer value, a
// new key is added, and a key absent from the second call keeps its value.
TEST_F(PDLServerTest, MergesJobParameters) {
  ADictionary first;
  first.SetData(AOrvString("RasterWidth"), 10L);
  first.SetData(AOrvString("Kept"), true);
  server->SetPDLParameters(first);
  ADictionary second;
  second.SetData(AOrvString("RasterWidth"), 20L);
  second.SetData(AOrvString("DynamicCounterValue"), 1L);
  server->SetPDLParameters(second);
  // The start values differ from the expected ones, so a read that stores nothing makes the test
  // fail.
  long width = 0;
  long counter = 0;
  bool kept = false;
  server->GetPDLParameters().GetData(AOrvString("RasterWidth"), width);
  server->GetPDLParameters().GetData(AOrvString("DynamicCounterValue"), counter);
  server->GetPDLParameters().GetData(AOrvString("Kept"), kept);
  EXPECT_EQ(width, 20);
  EXPECT_EQ(counter, 1);
  EXPECT_TRUE(kept);
}

// The dictionary stores the buffer's pointer itself and takes ownership of it, so a value must
// come from new and must not be deleted by the caller. Equality goes by content, so two separate
// buffers with the same bytes are equal.
TEST(ABufferValueCallBackTest, ComparesBytesAndOwnsTheBuffer) {
  CFMutableDictionaryRef map = CFDictionaryCreateMutable(
      kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &sABufferValueCallBack);
  auto* value = new ABuffer(Bytes("abc"));
  CFDictionaryAddValue(map, CFSTR("k"), value);
  EXPECT_EQ(CFDictionaryGetValue(map, CFSTR("k")), value);
  const ABuffer same = Bytes("abc");
  const ABuffer other = Bytes("abd");
  EXPECT_TRUE(sABufferValueCallBack.equal(value, &same));
  EXPECT_FALSE(sABufferValueCallBack.equal(value, &other));
  CFRelease(map);  // deletes the buffer (ASan reports a leak otherwise)
  // The markers used in the templates above are these two constants.
  EXPECT_EQ(Text(APDLServer::SerializeParam(kPDLParamStart)), "$%");
  EXPECT_EQ(Text(APDLServer::SerializeParam(kPDLParamEnd)), "%$");
}

}  // namespace
