// The zoning XML file: its text for hand-made regions, a page's file read
// back with pugixml against the records, a link planted at its name, and
// which engine removes it. The suite has a private temporary folder: the
// file has one name in it.

#include "scanner/zoning/GridaneAnalysis.h"
#include "scanner/zoning/tests/ZoningFixtures.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <pugixml.hpp>

#include <fstream>
#include <sstream>
#include <string>

namespace {

using orv::zoning::engine::GridaneAnalysis;
using orv::zoning::engine::RegionFull;

// Each test shares the one file name XmlPath() gives under TMPDIR, so TearDown clears it: an
// engine cannot create its file while another's stands there, and a leftover would spoil the next
// test. When a test stops early with a link at the name, unlink takes away the link, not its
// target; when the file is already gone, the failed call is ignored.
class ZoningXml : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Static, so the folder object lives until the program exits and the path put into TMPDIR
    // outlasts every test of the suite.
    static orv_test::TempFolder root{"zoning-xml-test"};
    ::setenv("TMPDIR", root.Path().c_str(), 1);
  }
  void TearDown() override { ::unlink(GridaneAnalysis::XmlPath().c_str()); }
};

// A file that cannot be opened reads as an empty string, so a comparison with non-empty text also
// proves that the file exists.
std::string Read(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Holds the numbers of the 40 x 30 page at 75 dpi that the first test takes in; a change to that
// page has to be made here too.
const char* const kHeader =
    "<?xml version=\"1.0\"?>\n"
    "<?xml-stylesheet type=\"text/xsl\" href=\"zoninganalysis.xsl\"?>\n"
    "<!DOCTYPE ZoningAnalysis SYSTEM \"zoninganalysis.dtd\">\n"
    "<ZoningAnalysis>\n"
    "<name>\nGridane Zoning Analysis\n</name>\n"
    "<version>\n1.0\n</version>\n"
    "<width_in_pixels>\n40\n</width_in_pixels>\n"
    "<height_in_pixels>\n30\n</height_in_pixels>\n"
    "<xresolution>\n75\n</xresolution>\n"
    "<yresolution>\n75\n</yresolution>\n";
// The flags at 1 are those of the five kinds the engine names as region types: junk, text, photo,
// drawing and table.
const char* const kFlagSet =
    "<flagset>\n<junkflag>\n1\n</junkflag>\n<textflag>\n1\n</textflag>\n"
    "<photoflag>\n1\n</photoflag>\n<drawingflag>\n1\n</drawingflag>\n"
    "<handwritingflag>\n0\n</handwritingflag>\n<cartoonflag>\n0\n</cartoonflag>\n"
    "<tableflag>\n1\n</tableflag>\n<graphflag>\n0\n</graphflag>\n"
    "<businessgraphicflag>\n0\n</businessgraphicflag>\n"
    "<backgroundflag>\n0\n</backgroundflag>\n<equationflag>\n0\n</equationflag>\n"
    "</flagset>\n";

// Calls the writer directly, with no analysis run, so the expected text depends only on the intake
// and on the region built by hand.
TEST_F(ZoningXml, TheTextOfTheFile) {
  zoning_test::Page page(40, 30);
  GridaneAnalysis engine;
  page.Take(engine);
  ASSERT_EQ(engine.CreateGridaneAnalysisXMLZoningInterchangeStandards(), 0);
  const std::string path = GridaneAnalysis::XmlPath();
  EXPECT_EQ(Read(path), std::string(kHeader) + "<nregions>\n0\n</nregions>\n" + kFlagSet +
                            "</ZoningAnalysis>\n");
  // lstat judges the entry at the name itself; the mask 0777 drops the file type bits, leaving
  // read and write for the owner alone.
  struct stat st {};
  ASSERT_EQ(::lstat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A region of type 7 with a closed rectangle and probabilities 0.25 and 1.
  engine.m_full_regions = std::make_unique<std::unique_ptr<RegionFull>[]>(1);
  auto r = std::make_unique<RegionFull>();
  // Past the last named type (4, TABLE), so the type element is expected to hold no name, only its
  // line break.
  r->Regiontype = 7;
  r->Xmin = 1, r->Xmax = 9, r->Ymin = 2, r->Ymax = 8;
  // Four corners and the first one repeated, which closes the outline.
  r->Nvertices = 5;
  r->Xvertices = std::make_unique<std::int32_t[]>(5);
  r->Yvertices = std::make_unique<std::int32_t[]>(5);
  const std::int32_t xs[5] = {1, 9, 9, 1, 1}, ys[5] = {2, 2, 8, 8, 2};
  for (int k = 0; k < 5; ++k) r->Xvertices[k] = xs[k], r->Yvertices[k] = ys[k];
  // The rectangle's area: (9 - 1) x (8 - 2) = 48.
  r->Sizeinpixels = 48;
  r->Junkprobability = 0.25;
  r->Photoprobability = 1.0;
  engine.m_full_regions[0] = std::move(r);
  engine.m_number_of_full_regions = 1;
  // The same engine writes a second time while its first file is still there: its own file is
  // replaced, and the count goes from 0 to 1.
  ASSERT_EQ(engine.CreateGridaneAnalysisXMLZoningInterchangeStandards(), 0);
  const std::string text = Read(path);
  EXPECT_NE(text.find("<nregions>\n1\n</nregions>\n"), std::string::npos);
  EXPECT_NE(text.find("<zoning_region>\n<zoning_region_type>\n</zoning_region_type>\n<bbox>\n"
                      "<zoning_region_bounding_rectangle_xmin>\n1\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("<n_vertices>\n5\n</n_vertices>\n<xvertices>\n1 9 9 1 1 \n</xvertices>\n"
                      "<yvertices>\n2 2 8 8 2 \n</yvertices>\n"),
            std::string::npos)
      << text;
  // Probabilities are written with four decimals; the text probability, never set on this region,
  // comes out as zero.
  EXPECT_NE(text.find("<junkstat>\n0.2500\n</junkstat>\n<textstat>\n0.0000\n"), std::string::npos);
  EXPECT_NE(text.find("<photostat>\n1.0000\n</photostat>\n"), std::string::npos);
}

// A page's file read back: what the engine holds.
TEST_F(ZoningXml, APagesFileSaysWhatTheEngineHolds) {
  zoning_test::Page page(200, 160);
  page.Box(20, 20, 120, 110);
  page.Ring(150, 30);
  page.Ring(160, 120);
  GridaneAnalysis engine;
  page.Take(engine);
  ASSERT_EQ(engine.GridanePerformAnalysis(), 0);
  ASSERT_GT(engine.m_number_of_full_regions, 0);
  pugi::xml_document doc;
  // Loaded while the engine is alive, since its destructor removes the file.
  ASSERT_TRUE(doc.load_file(GridaneAnalysis::XmlPath().c_str()));
  const pugi::xml_node z = doc.child("ZoningAnalysis");
  EXPECT_EQ(z.child("nregions").text().as_int(), engine.m_number_of_full_regions);
  std::int32_t i = 0;
  for (const pugi::xml_node r : z.children("zoning_region")) {
    ASSERT_LT(i, engine.m_number_of_full_regions);
    const RegionFull& f = *engine.m_full_regions[i++];
    const char* const names[] = {"JUNK", "TEXT", "PHOTO", "DRAWING", "TABLE"};
    // Regiontype indexes the names, 0 for JUNK up to 4 for TABLE. The line breaks are part of the
    // element's text, because the writer puts each value on a line of its own; the number
    // conversions below skip them.
    EXPECT_EQ(std::string(r.child("zoning_region_type").text().as_string()),
              std::string("\n") + names[f.Regiontype] + "\n");
    const pugi::xml_node box = r.child("bbox");
    EXPECT_EQ(box.child("zoning_region_bounding_rectangle_xmin").text().as_int(), f.Xmin);
    EXPECT_EQ(box.child("zoning_region_bounding_rectangle_ymax").text().as_int(), f.Ymax);
    EXPECT_EQ(r.child("n_vertices").text().as_int(), f.Nvertices);
    std::istringstream xs(r.child("xvertices").text().as_string());
    for (std::int32_t k = 0; k < f.Nvertices; ++k) {
      // Stays -1 when the list runs out early, so a missing coordinate fails the comparison.
      std::int32_t x = -1;
      xs >> x;
      EXPECT_EQ(x, f.Xvertices[k]);
    }
    EXPECT_EQ(r.child("zoning_region_size_in_pixels").text().as_int(), f.Sizeinpixels);
    // Four decimals round by at most half of 0.0001, hence the tolerance of 5e-5.
    EXPECT_NEAR(r.child("zoning_region_type_statistics").child("photostat").text().as_double(),
                f.Photoprobability, 5e-5);
  }
  // Catches a file with too few regions; the assertion at the top of the loop catches one with too
  // many.
  EXPECT_EQ(i, engine.m_number_of_full_regions);
}

// A link planted at the name is not followed: its target keeps its text,
// and the zoning still answers with its regions. A file another engine
// wrote is not removed; an engine removes its own.
TEST_F(ZoningXml, ALinkIsNotFollowedAndOnlyTheWriterRemovesTheFile) {
  const std::string path = GridaneAnalysis::XmlPath();
  const std::string target = path + ".target";
  { std::ofstream(target) << "keep"; }
  ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
  zoning_test::Page page(100, 80);
  page.Box(20, 20, 70, 60);
  {
    // The inner scope ends the engine before the checks below, so they also show that its
    // destructor left the link alone.
    GridaneAnalysis engine;
    page.Take(engine);
    ASSERT_EQ(engine.GridanePerformAnalysis(), 0);
    EXPECT_GT(engine.m_number_of_full_regions, 0);
    // The analysis above answers 0 even though its file could not be made; only the direct call
    // reports the failure.
    EXPECT_EQ(engine.CreateGridaneAnalysisXMLZoningInterchangeStandards(), -1);
  }
  EXPECT_EQ(Read(target), "keep");
  struct stat st {};
  // stat would follow the link and describe the target, a regular file.
  ASSERT_EQ(::lstat(path.c_str(), &st), 0);  // the link stays
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ::unlink(path.c_str());
  ::unlink(target.c_str());
  {
    GridaneAnalysis writer;
    page.Take(writer);
    ASSERT_EQ(writer.GridanePerformAnalysis(), 0);
    {
      // Destroyed before the writer, so the first access check sees what this engine's end left
      // behind and the second what the writer's did.
      GridaneAnalysis other;
      page.Take(other);
      ASSERT_EQ(other.GridanePerformAnalysis(), 0);  // cannot make it: the writer's is there
    }
    EXPECT_EQ(::access(path.c_str(), F_OK), 0);
  }
  EXPECT_NE(::access(path.c_str(), F_OK), 0);
}

}  // namespace
