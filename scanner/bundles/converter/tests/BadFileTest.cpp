// What the converter does with files it cannot convert: bad raw files, each
// with its file error, unknown output types, and targets that cannot be
// written. In every case no target is made, an existing one is left as it
// was, no temporary file remains beside it, and nothing is printed; a bad
// header is refused before the image is allocated (the tool's peak memory
// stays small).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "scanner/bundles/converter/OrvImageConvertor.h"
#include "tests/support/ConverterTestSupport.h"
#include "tests/support/TempFolder.h"
#include "tools/rawconvert/ConverterPlugIn.h"

namespace {

using namespace converter_test;

// The tool's own resident memory with the image libraries is a few MiB; a
// reader that allocated the image a header claims before checking it
// against the file would take far more for the headers that claim large
// images (6 TB the largest).
constexpr long kSmallRssKiB = 96 * 1024;
constexpr const char* kOldTarget = "the old target";

std::string Le16(std::uint32_t v) { return {char(v & 0xFF), char(v >> 8 & 0xFF)}; }
std::string Le32(std::uint32_t v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }

std::string Header(std::uint32_t length, std::uint32_t code, std::uint32_t samples,
                   std::uint32_t bits, std::uint32_t width, std::uint32_t rows) {
  return Le16(length) + Le16(code) + Le16(samples) + Le16(bits) + Le32(300) + Le32(width) +
         Le32(rows);
}

// A good RGB file: 100 × 1000 pixels, 300 bytes a row.
std::string Good() { return RawFileBytes(MakeRaw(kColourCodes[0], 100, 1000, 300, false)); }

struct BadFile {
  const char* name;
  std::function<std::string()> bytes;  // none: no file at all
  std::int32_t result;
  // As a PDF page, where a file without the raw header's first bytes is of
  // no kind the converter reads.
  std::int32_t pageResult;
};

void PrintTo(const BadFile& f, std::ostream* out) { *out << f.name; }

const BadFile kBadFiles[] = {
    {"HeaderLength19", [] { return Header(19, 1, 3, 8, 100, 1000) + Good().substr(20); },
     kOrvConvertNotRawFile, kOrvConvertPageNotDecoded},
    {"ColourCode3", [] { return Header(20, 3, 3, 8, 100, 1000) + Good().substr(20); },
     kOrvConvertNotRawFile, kOrvConvertNotRawFile},
    {"Width0", [] { return Header(20, 1, 3, 8, 0, 1000) + Good().substr(20); },
     kOrvConvertNotRawFile, kOrvConvertNotRawFile},
    {"WidthAboveTheLimit", [] { return Header(20, 9, 3, 16, 1000001, 1) + std::string(600, '\0'); },
     kOrvConvertNotRawFile, kOrvConvertNotRawFile},
    {"Rows0x7FFFFFFF",
     [] { return Header(20, 9, 3, 16, 1000000, 0x7FFFFFFF) + std::string(600, '\0'); },
     kOrvConvertNotRawFile, kOrvConvertNotRawFile},
    {"Bits12", [] { return Header(20, 1, 3, 12, 100, 1000) + Good().substr(20); },
     kOrvConvertNotRawFile, kOrvConvertNotRawFile},
    {"SamplesNotOfTheCode", [] { return Header(20, 1, 1, 8, 100, 1000) + Good().substr(20); },
     kOrvConvertNotRawFile, kOrvConvertNotRawFile},
    {"BitsNotOfTheCode", [] { return Header(20, 9, 3, 8, 100, 1000) + Good().substr(20); },
     kOrvConvertNotRawFile, kOrvConvertNotRawFile},
    {"SizeNotDividing", [] { return Good() + "x"; }, kOrvConvertSizeMismatch,
     kOrvConvertSizeMismatch},
    // 1000 rows of 302 bytes: neither 300 nor 300 padded (also 300).
    {"RowBytesOfNeitherForm", [] { return Good() + std::string(2000, '\0'); },
     kOrvConvertSizeMismatch, kOrvConvertSizeMismatch},
    {"CutMidRow", [] { return Good().substr(0, 20 + 300 * 500 + 150); }, kOrvConvertSizeMismatch,
     kOrvConvertSizeMismatch},
    {"HeaderOnly", [] { return Good().substr(0, 20); }, kOrvConvertSizeMismatch,
     kOrvConvertSizeMismatch},
    // The largest image a header may claim, with one row of it.
    {"ClaimsAMillionRowsHoldsOne",
     [] { return Header(20, 9, 3, 16, 1000000, 1000000) + std::string(6000000, '\0'); },
     kOrvConvertSizeMismatch, kOrvConvertSizeMismatch},
    {"ShorterThanItsHeader", [] { return Good().substr(0, 12); }, kOrvConvertNotRawFile,
     kOrvConvertNotRawFile},
    {"Empty", [] { return std::string(); }, kOrvConvertNotRawFile, kOrvConvertPageNotDecoded},
    {"Missing", nullptr, kOrvConvertSourceNotOpened, kOrvConvertSourceNotOpened},
};

const std::uint32_t kWritten[] = {kOrvConvertTypeTIFF, kOrvConvertTypePNG, kOrvConvertTypeJPEG,
                                  kOrvConvertTypeJP2, kOrvConvertTypeBMP};

class BadFileTest : public ::testing::TestWithParam<BadFile> {
 protected:
  void SetUp() override {
    if (GetParam().bytes) fFolder.Write("scan.raw", GetParam().bytes());
    fFolder.Write("old.out", kOldTarget);
    fBefore = FolderEntries(fFolder.Path());
  }
  std::string Source() const { return fFolder.PathOf("scan.raw"); }
  std::string Target(const char* name) const { return fFolder.PathOf(name); }
  // Nothing was added or changed.
  void ExpectNothingWritten() const {
    EXPECT_EQ(FolderEntries(fFolder.Path()), fBefore);
    EXPECT_EQ(ReadFile(Target("old.out")), kOldTarget);
  }

  orv_test::TempFolder fFolder{"orv-converter"};
  std::vector<std::string> fBefore;
};

TEST_P(BadFileTest, GivesItsFileErrorForEveryTypeAndWritesNothing) {
  orv::rawconvert::ConverterPlugIn plugIn;
  ASSERT_TRUE(plugIn.Loaded());
  for (std::uint32_t type : kWritten) {
    EXPECT_EQ(plugIn.ConvertFileToFile(type, Source().c_str(), Target("new.out").c_str()),
              GetParam().result)
        << std::hex << type;
    EXPECT_EQ(plugIn.ConvertFileToFile(type, Source().c_str(), Target("old.out").c_str()),
              GetParam().result);
    ExpectNothingWritten();
  }
  // As a PDF page too.
  const std::string page = Source();
  const std::string pdf = Target("new.pdf");
  const char* sources[] = {page.c_str()};
  EXPECT_EQ(plugIn.ConvertFileToSinglePDF(sources, 1, pdf.c_str()), GetParam().pageResult);
  ExpectNothingWritten();
}

TEST_P(BadFileTest, IsRefusedBeforeTheImageIsAllocated) {
  const ChildRun run = RunProgram({ORV_RAWCONVERT, "--type", "TIFF", Source(), Target("new.tif")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out.substr(0, run.out.find(' ')), std::to_string(GetParam().result)) << run.out;
  EXPECT_EQ(run.err, "");
  EXPECT_GT(run.maxRssKiB, 0);  // measured
  EXPECT_LT(run.maxRssKiB, kSmallRssKiB);
  ExpectNothingWritten();
}

INSTANTIATE_TEST_SUITE_P(RawFiles, BadFileTest, ::testing::ValuesIn(kBadFiles),
                         [](const auto& info) { return std::string(info.param.name); });

// --- output types without a converter

TEST(UnknownTypeTest, AnswersNoConverterAndWritesNothing) {
  orv_test::TempFolder folder("orv-converter");
  const std::string source = folder.Write("scan.raw", Good());
  const std::vector<std::string> before = FolderEntries(folder.Path());
  orv::rawconvert::ConverterPlugIn plugIn;
  ASSERT_TRUE(plugIn.Loaded());
  const char* codes[] = {"qtif", ".SGI", "PNTG", "TPIC", "8BPS", "PDF ", "tiff", "JP2", ""};
  for (const char* text : codes) {
    std::uint32_t code = 0;
    orv::rawconvert::FourCharCode(text, &code);
    EXPECT_EQ(plugIn.ConvertFileToFile(code, source.c_str(), folder.PathOf("out").c_str()),
              kOrvConvertNoConverter)
        << "'" << text << "'";
    EXPECT_EQ(FolderEntries(folder.Path()), before);
  }
}

// A folder or a pipe in the source's place cannot be opened; the pipe,
// which nothing writes, does not hold the call.
TEST(SourceTest, ASourceThatIsNoRegularFileCannotBeOpened) {
  orv_test::TempFolder folder("orv-converter");
  const std::string pipe = folder.PathOf("scan.raw");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string subfolder = folder.MakeFolder("scans");
  orv::rawconvert::ConverterPlugIn plugIn;
  ASSERT_TRUE(plugIn.Loaded());
  for (const std::string& source : {pipe, subfolder}) {
    EXPECT_EQ(plugIn.ConvertFileToFile(kOrvConvertTypeTIFF, source.c_str(),
                                       folder.PathOf("out.tif").c_str()),
              kOrvConvertSourceNotOpened)
        << source;
    const char* sources[] = {source.c_str()};
    EXPECT_EQ(plugIn.ConvertFileToSinglePDF(sources, 1, folder.PathOf("out.pdf").c_str()),
              kOrvConvertSourceNotOpened);
  }
  EXPECT_EQ(FolderEntries(folder.Path()), (std::vector<std::string>{"scan.raw", "scans"}));
}

TEST(ArgumentTest, AnswersBadArgumentAndWritesNothing) {
  orv_test::TempFolder folder("orv-converter");
  const std::string source = folder.Write("scan.raw", Good());
  orv::rawconvert::ConverterPlugIn plugIn;
  ASSERT_TRUE(plugIn.Loaded());
  const std::string folderAsTarget = folder.Path() + "/";
  EXPECT_EQ(plugIn.ConvertFileToFile(kOrvConvertTypeTIFF, nullptr, "x"), kOrvConvertBadArgument);
  EXPECT_EQ(plugIn.ConvertFileToFile(kOrvConvertTypeTIFF, source.c_str(), nullptr),
            kOrvConvertBadArgument);
  EXPECT_EQ(plugIn.ConvertFileToFile(kOrvConvertTypeTIFF, "", "x"), kOrvConvertBadArgument);
  EXPECT_EQ(plugIn.ConvertFileToFile(kOrvConvertTypeTIFF, source.c_str(), folderAsTarget.c_str()),
            kOrvConvertBadArgument);
  const char* sources[] = {source.c_str(), nullptr};
  const std::string pdf = folder.PathOf("out.pdf");
  EXPECT_EQ(plugIn.ConvertFileToSinglePDF(sources, 0, pdf.c_str()), kOrvConvertBadArgument);
  EXPECT_EQ(plugIn.ConvertFileToSinglePDF(nullptr, 1, pdf.c_str()), kOrvConvertBadArgument);
  EXPECT_EQ(plugIn.ConvertFileToSinglePDF(sources, 2, pdf.c_str()), kOrvConvertBadArgument);
  EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"scan.raw"});
}

}  // namespace
