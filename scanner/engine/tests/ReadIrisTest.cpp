// The OCR hand-off: the recogniser's scripts byte for byte, the debug copy
// of the script, Tesseract's argument vector through a recording stub, the
// text moved onto the output path, the refusals, the interruption, the
// recogniser's destination and the real Tesseract on a drawn page.

#include "scanner/engine/ReadIris.h"

#include "platform/cf/CFHolder.h"
#include "platform/cf/CFPreferences.h"
#include "platform/launch/Processes.h"
#include "scanner/engine/CFileTools.h"
#include "scanner/engine/HandOffFiles.h"
#include "scanner/engine/OCRSupport.h"
#include "scanner/engine/tests/HandOffFixture.h"
#include "scanner/services/CAccessPrefs.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace orv_test {
namespace {

// Compares whole scripts with stored files, so that any change of order, quoting or line ending
// shows. The cases cover one and three pages, the four PDF kinds, default settings, and names that
// need escaping.
TEST(ReadIrisScriptTest, ScriptsAsTheRecogniserIsSent) {
  const std::vector<std::string> one = {"Startup:tmp:scan.jpg"};
  const std::vector<std::string> three = {"Startup:tmp:scan.jpg", "Startup:tmp:scan01.jpg",
                                          "Startup:tmp:scan02.jpg"};
  OCRSettings rtf;
  rtf.format = 18;
  rtf.layout = 2;
  rtf.language = 6;
  rtf.bookmarks = true;
  rtf.graphics = true;
  OCRSettings pdf;
  pdf.format = 19;
  pdf.layout = 1;
  pdf.textInColor = true;
  pdf.embedFonts = true;
  // The kind stands apart from the settings so that one pdf record can serve four rows. The loop
  // copies it into the row's own settings, which is why it takes the rows by non-const reference.
  struct Case {
    const char* golden;
    std::string application;
    std::vector<std::string> pages;
    std::string output;
    OCRSettings settings;
    int pdfKind;
    bool quit;
  } cases[] = {
      {"ocr-rtf-source.txt", "DPE 11.6", one, "Startup:tmp:out.rtf", rtf, 0, true},
      {"ocr-three-pages.txt", "DPE 11.6", three, "Startup:tmp:out.txt", OCRSettings{}, 0, false},
      {"ocr-pdf-kind0.txt", "DPE 11.6", one, "Startup:tmp:out.pdf", pdf, 0, true},
      {"ocr-pdf-kind1.txt", "DPE 11.6", one, "Startup:tmp:out.pdf", pdf, 1, true},
      {"ocr-pdf-kind2.txt", "DPE 11.6", one, "Startup:tmp:out.pdf", pdf, 2, true},
      {"ocr-pdf-kind3.txt", "DPE 11.6", one, "Startup:tmp:out.pdf", pdf, 3, true},
      {"ocr-escaped.txt", "My \"OCR\" \\ App",
       std::vector<std::string>{"Startup:tmp:a \"quoted\" \\ page.jpg"},
       "Startup:tmp:out \"x\" \\ y.htm", OCRSettings{16}, 0, true},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.golden);
    c.settings.pdfKind = c.pdfKind;
    const std::string script =
        ReadIris::BuildScript(c.application, c.pages, c.output, c.settings, c.quit);
    const std::string golden = Golden(c.golden);
    // Stops on a golden file that is missing or empty, so that the comparison below has real
    // content to test against.
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(script, golden);
  }
}

TEST(ReadIrisScriptTest, EscapingAndHFSPaths) {
  // Quotes and backslashes each gain a backslash, while a carriage return passes through
  // unchanged.
  EXPECT_EQ(handoff::Escape("a\"b\\c\rd"), "a\\\"b\\\\c\rd");
  // The separators trade places: a slash becomes a colon, and a colon inside a name becomes a
  // slash, so a:b turns into a/b. The root alone is just the volume name, with no colon after it.
  EXPECT_EQ(handoff::HFSPath("/home/u/a:b/scan 1.jpg"), "Startup:home:u:a/b:scan 1.jpg");
  EXPECT_EQ(handoff::HFSPath("/"), "Startup");
}

// Runs the hand-off against a recording stub in place of Tesseract, with English and French as the
// only installed languages. Tests that need another program call Recogniser again.
class ReadIrisTest : public HandOffTest {
 protected:
  void SetUp() override {
    HandOffTest::SetUp();
    // The stub has to exist before the table row can name it. Its name contains a space, so a
    // launch that split the program path into words would fail.
    fStub = Stub("tesseract stub");
    Recogniser(fStub);
    std::ofstream(fTessdata.PathOf("eng.traineddata")) << "x";
    std::ofstream(fTessdata.PathOf("fra.traineddata")) << "x";
  }
  void Recogniser(const std::string& program) const { Table({{"JDLD", program}}); }

  TempFolder fTessdata{"orv-tessdata"};
  std::string fStub;
};

// Checks that the page count does not alter the arguments, that the format picks the last one, and
// that the result ends up under exactly the requested name.
TEST_F(ReadIrisTest, TesseractsArgumentsAndTheTextOnTheOutputPath) {
  const OCRSupport languages(fTessdata.Path());
  const ReadIris iris(languages);
  fEnv.Set("STUB_OUTPUT", "1");
  // Of the PDF kinds, 0 adds textonly_pdf=1 while 2 and 3 do not. The tail lists the arguments
  // from the third on; the first two are paths that differ from run to run.
  struct Case {
    int pages;
    int format;
    int pdfKind;
    std::string output;
    std::vector<std::string> tail;  // after LIST BASE
  } cases[] = {
      {1, 17, 0, "x.txt", {"-l", "eng", "txt"}},
      {3, 17, 0, "x.txt", {"-l", "eng", "txt"}},
      {1, 16, 0, "x.htm", {"-l", "eng", "hocr"}},
      {3, 16, 0, "x.htm", {"-l", "eng", "hocr"}},
      {1, 19, 0, "x.pdf", {"-l", "eng", "-c", "textonly_pdf=1", "pdf"}},
      {3, 19, 0, "x.pdf", {"-l", "eng", "-c", "textonly_pdf=1", "pdf"}},
      {1, 19, 2, "x.pdf", {"-l", "eng", "pdf"}},
      {3, 19, 3, "x.pdf", {"-l", "eng", "pdf"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.pages) + " pages, format " + std::to_string(c.format));
    // Called to discard what earlier runs recorded, since reading the records empties them. The
    // count of one below depends on it.
    Records();
    const std::vector<std::string> pages = Pages("scan page.jpg", c.pages);
    const std::string output = fFolder.PathOf(c.output);
    // Several rows share an output name, and a file left by the previous row could hide a run that
    // wrote nothing.
    std::filesystem::remove(output);
    OCRSettings settings;
    settings.format = c.format;
    settings.pdfKind = c.pdfKind;
    ASSERT_EQ(iris.Recognise(pages, output, settings), 0);
    const auto records = Records();
    ASSERT_EQ(records.size(), 1u);
    const std::vector<std::string>& argv = records[0];
    ASSERT_EQ(argv.size(), 2 + c.tail.size());
    EXPECT_EQ(std::vector<std::string>(argv.begin() + 2, argv.end()), c.tail);
    // The page list and the output base both lie in the private folder. The finished text reaches
    // the caller's path only by being moved there afterwards.
    EXPECT_EQ(argv[0].rfind(fPrivate + "/", 0), 0u);
    EXPECT_EQ(argv[1].rfind(fPrivate + "/", 0), 0u);
    std::string list;
    // The list holds one path a line, each ended by a line feed. This is why a page path that
    // itself contains a line feed is refused in the next test.
    for (const std::string& p : pages) list += p + "\n";
    EXPECT_EQ(ReadFile(output), list);  // the stub's text is the page list
    EXPECT_EQ(PrivateFiles(), std::vector<std::string>{});
  }
  // Tesseract adds its own suffix for hocr output, but the caller asked for x.htm, and no file
  // with the doubled suffix may remain beside it.
  EXPECT_FALSE(std::filesystem::exists(fFolder.PathOf("x.htm.hocr")));
}

// Separates the outcomes by result: -50 for a request refused before any start, -43 when the
// program is not there, -36 when Tesseract ends well but leaves no text, and otherwise its own
// exit status. Private files must be gone in each case.
TEST_F(ReadIrisTest, WhatTesseractCannotDoIsNotStarted) {
  const OCRSupport languages(fTessdata.Path());
  const ReadIris iris(languages);
  const std::vector<std::string> page = Pages("scan.jpg", 1);
  const std::string output = fFolder.PathOf("out.txt");
  struct Case {
    const char* name;
    std::vector<std::string> pages;
    OCRSettings settings;
    std::string program;  // of the table's row
    const char* exit;     // the stub's status
    bool writes;          // the stub writes its text
    int result;
    bool runs;
  } cases[] = {
      {"RTF", page, OCRSettings{18}, fStub, nullptr, true, -50, false},
      {"German without its data", page, OCRSettings{17, 7}, fStub, nullptr, true, -50, false},
      {"a number no row has", page, OCRSettings{17, 99}, fStub, nullptr, true, -50, false},
      {"no pages", {}, OCRSettings{}, fStub, nullptr, true, -50, false},
      {"a page path with a line feed",
       {fFolder.PathOf("a\nb.jpg")},
       OCRSettings{},
       fStub,
       nullptr,
       true,
       -50,
       false},
      {"no program", page, OCRSettings{}, fFolder.PathOf("bin/none"), nullptr, true, -43, false},
      {"French", page, OCRSettings{17, 6}, fStub, nullptr, true, 0, true},
      {"its exit status", page, OCRSettings{}, fStub, "3", true, 3, true},
      {"no text written", page, OCRSettings{}, fStub, nullptr, false, -36, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Records();
    Recogniser(c.program);
    // A scope for each row, so that a status or output setting ends with its row and does not leak
    // into the next one.
    orv_test::EnvironmentScope env;
    if (c.exit) env.Set("STUB_EXIT", c.exit);
    if (c.writes) env.Set("STUB_OUTPUT", "1");
    // In the exit status row the stub also writes its text, yet 3 is expected: a failing status
    // counts even when there is output.
    EXPECT_EQ(iris.Recognise(c.pages, output, c.settings), c.result);
    EXPECT_EQ(Records().size(), c.runs ? 1u : 0u);
    EXPECT_EQ(PrivateFiles(), std::vector<std::string>{});
  }
}

// Runs the whole hand-off from file URLs, once for each way the registry value can be written.
// Debugging keeps the pages and leaves a copy of the script; without it both are absent
// afterwards.
TEST_F(ReadIrisTest, RunWritesTheDebugScriptAndRemovesThePages) {
  const OCRSupport languages(fTessdata.Path());
  fEnv.Set("STUB_OUTPUT", "1");
  struct Case {
    const char* registry;  // the value "debugIris", or none
    bool debug;
  } cases[] = {{nullptr, false},
               {"<integer>0</integer>", false},
               {"<true/>", true},
               {"<integer>1</integer>", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.registry ? c.registry : "none");
    // Removed first so that the row without a value really starts without one, whatever an earlier
    // run left in the folder.
    std::filesystem::remove(fFolder.PathOf("config/com.orv.scanvela.registry.plist"));
    if (c.registry)
      fFolder.Write("config/com.orv.scanvela.registry.plist",
                    std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist "
                                "version=\"1.0\"><dict><key>debugIris</key>") +
                        c.registry + "</dict></plist>\n");
    // The file was changed behind the preferences' back. Synchronising makes them read it again,
    // where a cached value from the previous row could otherwise be used.
    CFPreferencesAppSynchronize(CFSTR("com.orv.scanvela.registry"));
    std::filesystem::remove(fPrivate + "/RIdebug.txt");
    // Made anew on each pass, because a run without debugging deletes them.
    const std::vector<std::string> pages = Pages("scan.jpg", 2);
    orv::cf::CFHolder<CFURLRef> source(FileURL(pages[0]));
    orv::cf::CFHolder<CFURLRef> output(FileURL(fFolder.PathOf("out \"1\".txt")));
    ReadIris iris(languages);
    // Run receives only the first page's URL and the count. The second page is found from the
    // first one's name, so the files from Pages must follow the numbering Run expects.
    EXPECT_EQ(iris.Run(source.get(), 2, output.get(), OCRSettings{}), 0);
    EXPECT_EQ(iris.Debug(), c.debug);
    EXPECT_EQ(std::filesystem::exists(pages[0]), c.debug);
    EXPECT_EQ(std::filesystem::exists(pages[1]), c.debug);
    const std::string debugFile = fPrivate + "/RIdebug.txt";
    ASSERT_EQ(std::filesystem::exists(debugFile), c.debug);
    if (c.debug) {
      struct stat st;
      ASSERT_EQ(stat(debugFile.c_str(), &st), 0);
      // Only the owner may read or write the script, which contains the paths of the scanned
      // pages.
      EXPECT_EQ(st.st_mode & 0777, 0600u);
      const std::string script = ReadFile(debugFile);
      EXPECT_EQ(script.rfind("tell application \"DPE 11.6\"\r", 0), 0u);
      EXPECT_NE(script.find("open file \"" + handoff::HFSPath(pages[1]) + "\"\r"),
                std::string::npos);
      // The output name contains quotes, so this also shows that the path is converted to its HFS
      // form first and escaped afterwards.
      EXPECT_NE(
          script.find("recognize saving to file \"" +
                      handoff::Escape(handoff::HFSPath(fFolder.PathOf("out \"1\".txt"))) + "\"\r"),
          std::string::npos);
    }
  }
}

// Set by the interruption's handler, as orv-scan's would.
void OnInterrupt(int) { ReadIris::Interrupt(); }

// The stub signals the test process and then stays running, so Recognise can return only if the
// interruption breaks its wait. The result must be -128, with no stub process and no private file
// left behind.
TEST_F(ReadIrisTest, AnInterruptionEndsTesseractAndTheWait) {
  const OCRSupport languages(fTessdata.Path());
  const ReadIris iris(languages);
  struct sigaction action {
  }, previous{};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  // The handler must be in place before the stub starts; the default action of SIGINT would end
  // the test program.
  ASSERT_EQ(sigaction(SIGINT, &action, &previous), 0);
  fEnv.Set("STUB_INTERRUPT", "1");  // the stub interrupts the test, then stays
  EXPECT_EQ(iris.Recognise(Pages("scan.jpg", 1), fFolder.PathOf("out.txt"), OCRSettings{}), -128);
  // Restored before the remaining checks, so that a later interruption of the test run has its
  // usual effect again.
  sigaction(SIGINT, &previous, nullptr);
  EXPECT_EQ(orv::launch::ProcessesRunning(fStub), std::vector<pid_t>{});
  EXPECT_EQ(PrivateFiles(), std::vector<std::string>{});
}

TEST_F(ReadIrisTest, TheImageForTheRecogniserIsPrivate) {
  const std::string file = fPrivate + "/ocrscan.jpg";
  // A link already stands where the image will be created. Opening the name without care would
  // follow it and write to the file it points to.
  std::filesystem::create_symlink(fFolder.PathOf("elsewhere"), file);
  CFURLRef made = nullptr;
  ASSERT_TRUE(CFileTools::GetReadIrisFile(&made));
  // The holder takes over the URL that the call handed out and releases it at the end of the test.
  const orv::cf::CFHolder<CFURLRef> url(made);
  EXPECT_EQ(handoff::PathOf(url.get()), file);
  struct stat st;
  // lstat looks at the name itself, while stat would follow a remaining link and report on its
  // target.
  ASSERT_EQ(lstat(file.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_FALSE(std::filesystem::exists(fFolder.PathOf("elsewhere")));
}

// Works on a copy of the built bundle inside the fixture's root, so the edited destination does
// not touch the build's own files.
TEST_F(ReadIrisTest, TheRecognisersDestinationNamesItsProgram) {
  // A root whose scanner-info bundle's recogniser names the stub.
  const std::string bundle =
      "root/Library/Application Support/Orvane/Orv Scanvela Scanner/ScannerInfo.bundle";
  const std::string scanner = "/Library/Application Support/Orvane/Orv Scanvela Scanner";
  std::filesystem::create_directories(fFolder.PathOf("root" + scanner));
  std::filesystem::copy(std::string(ORV_BUILD_ROOT) + scanner, fFolder.PathOf("root" + scanner),
                        std::filesystem::copy_options::recursive);
  const std::string destinations =
      fFolder.PathOf(bundle + "/Contents/Resources/Destinations.plist");
  std::string text = ReadFile(destinations);
  const std::string tesseract = "<string>/usr/bin/tesseract</string>";
  // Checked before the replacement, because replace throws when it is given a position that was
  // not found.
  ASSERT_NE(text.find(tesseract), std::string::npos);
  text.replace(text.find(tesseract), tesseract.size(), "<string>" + fStub + "</string>");
  std::filesystem::remove(destinations);
  std::ofstream(destinations) << text;
  EXPECT_TRUE(CAccessPrefs().GetFSSpecFromCreator(ReadIris::kCreator, nullptr, true));
  // With the destination unchanged and only the program gone, the lookup must fail. It therefore
  // depends on the file's presence and not just on the entry in the list.
  std::filesystem::remove(fStub);
  EXPECT_FALSE(CAccessPrefs().GetFSSpecFromCreator(ReadIris::kCreator, nullptr, true));
}

TEST_F(ReadIrisTest, TheRealTesseractReadsADrawnPage) {
  const std::string tessdata = OCRSupport::DefaultTessdata();
  // The English data belongs to the machine's Tesseract installation, so its absence skips the
  // test and does not fail it.
  if (!std::filesystem::exists(tessdata + "/eng.traineddata")) GTEST_SKIP() << "no English data";
  Recogniser("/usr/bin/tesseract");
  const std::string page = fFolder.PathOf("scans/page one.png");
  std::filesystem::create_directories(fFolder.PathOf("scans"));
  // At 300 dots an inch the 2400 by 600 page measures 576 by 144 points, which leaves room for one
  // line of 48-point text starting at 40, 50.
  orv::launch::RunForOutput(
      "gs", {"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pnggray", "-r300",
             "-g2400x600", "-sOutputFile=" + page, "-c",
             "/Helvetica findfont 48 scalefont setfont 40 50 moveto (ORV SCAN 2024) show "
             "showpage"});
  // Reports a failed drawing here, so that it is not mistaken for a failure of the recognition.
  ASSERT_TRUE(std::filesystem::exists(page));
  const OCRSupport languages(tessdata);
  const ReadIris iris(languages);
  const std::string output = fFolder.PathOf("page.txt");
  ASSERT_EQ(iris.Recognise({page}, output, OCRSettings{}), 0);
  // Looks for the words anywhere in the file, since Tesseract may add line ends or a page break
  // around them.
  EXPECT_NE(ReadFile(output).find("ORV SCAN 2024"), std::string::npos) << ReadFile(output);
}

}  // namespace
}  // namespace orv_test
