// The command-sequence renderer: job-begin keys in sequence order, the
// page key caches, key lists emitted as whole commands, and the failures
// that must stop a job before any byte.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "driver/pdl/PDLServer/IPDLProvider.h"
#include "driver/raster/render/AInkoraRenderer.h"
#include "driver/raster/render/tests/RenderTestSupport.h"
#include "platform/orvutils/settings/AJobSettings.h"
#include "tests/support/PrinterInformationDouble.h"

namespace {

using com_orv_cups_tessel1_util_1_0::AArray;
using com_orv_cups_tessel1_util_1_0::ABucket;
using com_orv_cups_tessel1_util_1_0::ABuffer;
using com_orv_cups_tessel1_util_1_0::ABundle;
using com_orv_cups_tessel1_util_1_0::ADictionary;
using com_orv_cups_tessel1_util_1_0::AJobSettings;
using com_orv_cups_tessel1_util_1_0::AOrvNotFoundException;
using com_orv_cups_tessel1_util_1_0::AOrvString;
using render_test::ARecordingSender;

// Each key's bytes are the key and a ";"; "empty" has none.
class AKeyEchoServer : public ACRPDLServer {
 public:
  void FinalConstruct(AConstructParam*) {}
  void SetPDLParameters(const ADictionary&) override {}
  // A key named "empty" gives a buffer without bytes, which lets the tests tell a key that is
  // known but sends nothing from one that yields a command. For any other key the reply is easy to
  // check by eye: "reset" gives "reset;".
  ABuffer GetPDL(const AOrvString& key) override {
    std::string const text = key.GetCString();
    if (text == "empty") {
      return ABuffer();
    }
    std::string const bytes = text + ";";
    return ABuffer(bytes.data(), bytes.size());
  }
};
// The quoted name has to match the default argument of Make, because that string is how the model
// tells the renderer which command provider to create.
ACRPDLServer::AClassFactory<AKeyEchoServer> sEcho("AKeyEchoServer");

// The model's sequences; a sequence it lacks throws as the attribute tree
// does.  Counts the questions.
class ASequences : public IPDLProvider {
 public:
  void GetCommandSequenceForKey(const AOrvString& key, AArray& out) const override {
    std::string const name = key.GetCString();
    // Counting comes before the look-up, so a question about a sequence that is not in the map is
    // counted as well.
    ++asked[name];
    auto found = sequences.find(name);
    if (found == sequences.end()) {
      // AMissingJobBeginSequenceFailsBeforeAnyByte compares this text word for word, including the
      // space before the name.
      throw AOrvNotFoundException("no node " + name);
    }
    for (const std::string& k : found->second) {
      // Entries are appended and the array is not cleared first. A stale entry in the caller's
      // array can therefore only disappear through the renderer.
      out.Append(AOrvString(k.c_str()).GetCFString());
    }
  }
  std::map<std::string, std::vector<std::string>> sequences;
  // Mutable because the interface makes the look-up const, while the count still has to change.
  mutable std::map<std::string, int> asked;
};

// Opens a job and a page as the concrete renderers do.
class ATestInkora : public AInkoraRenderer {
 public:
  void OpenJob() override {
    // The whole key list is gathered before the first command is emitted. If the look-up throws
    // for any of the sequences, EmitCommands is not reached and the device has received nothing.
    AArray keys;
    GetJobBeginCommandKeys(keys);
    EmitCommands(keys);
  }
  void CloseJob() override {}
  void OpenPage() override {
    ARenderer::OpenPage();
    EmitCommands(GetPageBeginCommandKeys());
  }
  void ClosePage() override { EmitCommands(GetPageEndCommandKeys()); }
  void PrintBand(BandIterator, ABucket&) override {}
};
ACRRenderer::AClassFactory<ATestInkora> sInkora("ATestInkora");

// Copies a key array into strings that gtest can compare and print. Each element must be a
// CFString, since the cast does not check it.
std::vector<std::string> Keys(const AArray& keys) {
  std::vector<std::string> out;
  for (CFIndex i = 0; i < keys.GetCount(); ++i) {
    out.push_back(AOrvString(static_cast<CFStringRef>(keys.GetValue(i))).GetCString());
  }
  return out;
}

struct InkoraFixture : testing::Test {
  InkoraFixture() {
    sequences.sequences = {{"begin-job initial-reset", {"reset"}},
                           {"begin-job pjl-job-header", {"pjl-enter", "pjl-job"}},
                           {"begin-job pcl-job-header", {"pcl-reset"}},
                           {"end-job", {"pjl-eoj"}},
                           {"begin-page", {"page-size", "page-start"}},
                           {"end-page", {}}};
    // The cast makes the stored answer an interface pointer and not an ASequences pointer. The
    // answer refers to the fixture's own member, so a test may change the sequences later and the
    // renderer sees the change.
    info.Answer("GetPDLProvider", static_cast<IPDLProvider*>(&sequences));
  }
  // Builds a fresh renderer through the class factory, so its key caches start empty. The result
  // is owned by made and stays valid only until the next Make.
  ATestInkora* Make(const char* server = "AKeyEchoServer") {
    settings = render_test::Settings({});
    info.Registers("ARenderer", "ATestInkora");
    info.Registers("APDLServer", server);
    made.reset(
        ACRRenderer::Create(settings.get(), sender.sender.get(), &info, nullptr, nullptr, bundle));
    return dynamic_cast<ATestInkora*>(made.get());
  }

  ASequences sequences;
  std::unique_ptr<AJobSettings> settings;
  testing::NiceMock<MockPrinterInformation> info;
  ARecordingSender sender;
  ABundle bundle;
  // Declared last and so destroyed first, while the settings, sender, model and bundle handed to
  // the renderer still exist.
  com_orv_cups_tessel1_util_1_0::AutoResource<IRenderer> made;
};

TEST_F(InkoraFixture, JobBeginSendsTheThreeSequencesInOrderAndEndKeysReplaceTheList) {
  ATestInkora* renderer = Make();
  ASSERT_NE(renderer, nullptr);
  renderer->OpenJob();
  EXPECT_EQ(sender.Commands(),
            (std::vector<std::string>{"reset;", "pjl-enter;", "pjl-job;", "pcl-reset;"}));

  AArray keys;
  // This entry must be gone after the call, which shows that the key list is replaced and not
  // extended.
  keys.Append(CFSTR("stale"));
  renderer->GetJobBeginCommandKeys(keys);
  EXPECT_EQ(Keys(keys), (std::vector<std::string>{"reset", "pjl-enter", "pjl-job", "pcl-reset"}));
  // The array still holds the four job-begin keys here; only "pjl-eoj" may remain.
  renderer->GetJobEndCommandKeys(keys);
  EXPECT_EQ(Keys(keys), std::vector<std::string>{"pjl-eoj"});
}

TEST_F(InkoraFixture, AMissingJobBeginSequenceFailsBeforeAnyByte) {
  const auto all = sequences.sequences;
  // The second name is the harder case: the reset and pjl sequences have already been found when
  // the pcl header turns out to be missing, and still no command may go out.
  for (const char* missing : {"begin-job initial-reset", "begin-job pcl-job-header"}) {
    sender.Reset();
    // Restores the entry erased in the previous round, so that exactly one sequence is missing
    // each time.
    sequences.sequences = all;
    sequences.sequences.erase(missing);
    ATestInkora* renderer = Make();
    EXPECT_EQ(MessageOf([&] { renderer->OpenJob(); }), std::string("no node ") + missing);
    EXPECT_TRUE(sender.Commands().empty()) << missing;
  }
}

// A cached list that is empty cannot be told from one not yet fetched, so it is asked for again on
// each page, while a list with keys is asked for once.
TEST_F(InkoraFixture, PageListsAreAskedOncePerJobUnlessEmpty) {
  // One job with an empty end-page list, one with an empty begin-page list.
  for (bool emptyEnd : {true, false}) {
    sender.Reset();
    sequences.asked.clear();
    sequences.sequences["begin-page"] =
        emptyEnd ? std::vector<std::string>{"page-size", "start"} : std::vector<std::string>{};
    sequences.sequences["end-page"] =
        emptyEnd ? std::vector<std::string>{} : std::vector<std::string>{"form-feed"};
    ATestInkora* renderer = Make();
    for (int page = 0; page < 3; ++page) {
      renderer->OpenPage();
      renderer->ClosePage();
    }
    EXPECT_EQ(sequences.asked["begin-page"], emptyEnd ? 1 : 3);
    EXPECT_EQ(sequences.asked["end-page"], emptyEnd ? 3 : 1);
    // Three pages with two begin keys each give 6 commands; three pages with only "form-feed" at
    // the end give 3.
    EXPECT_EQ(sender.Commands().size(), emptyEnd ? 6u : 3u);
    EXPECT_EQ(sender.Commands().front(), emptyEnd ? "page-size;" : "form-feed;");
  }
}

TEST_F(InkoraFixture, EachKeyIsOneWholeCommandInEveryListForm) {
  ATestInkora* renderer = Make();
  // The two arrays cover the CFStringRef and the AOrvString overloads. "empty" sits between "c"
  // and "d" to show that a key without bytes neither sends an empty command nor disturbs its
  // neighbours.
  const CFStringRef constants[] = {CFSTR("a"), CFSTR("b")};
  const AOrvString strings[] = {AOrvString("c"), AOrvString("empty"), AOrvString("d")};
  renderer->EmitCommands(constants, 2);
  renderer->EmitCommands(strings, 3);
  // A count of zero must send nothing, even though the array has elements.
  renderer->EmitCommands(strings, 0);
  renderer->EmitCommand(CFSTR("e"));
  EXPECT_EQ(sender.Commands(), (std::vector<std::string>{"a;", "b;", "c;", "d;", "e;"}));

  // A key without bytes still ends what is pending.
  renderer->SendData(reinterpret_cast<const unsigned char*>("xy"), 2, kCmdStateBegin);
  renderer->EmitCommand(CFSTR("empty"));
  EXPECT_EQ(sender.Commands().back(), "xy");

  // Through the provider interface: bytes for a key, and bytes sent whole.
  IPDLCommandProvider* provider = renderer;
  const ABuffer bytes = provider->GetPDLCommandForKey(AOrvString("f"));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()), "f;");
  // Only the bytes count here: the command sent is "f;" and the key's own text does not appear.
  provider->SendPDLCommandToDevice(AOrvString("ignored"), bytes);
  // An empty buffer adds no command. The total of 7 below is the five from the lists, then "xy"
  // and "f;".
  provider->SendPDLCommandToDevice(AOrvString("ignored"), ABuffer());
  EXPECT_EQ(sender.Commands().back(), "f;");
  EXPECT_EQ(sender.Commands().size(), 7u);
}

// (The renderer family's root reports the provider's look-up failure as its
// own: "not registered: ATestInkora".)
TEST_F(InkoraFixture, NoCommandProviderForTheModelFailsTheRenderer) {
  // The exception leaves Make before made is given a renderer, so made stays null as it was in the
  // new fixture.
  EXPECT_THROW(Make("ANoSuchServer"), AOrvNotFoundException);
  EXPECT_EQ(made.get(), nullptr);
}

}  // namespace
