// The zoning XML file: the page and every full region (type, box,
// outline, size, type probabilities) as text, written as the document
// pipeline's last step. It lives in the private temporary folder under one
// fixed name, created exclusively (0600, a link at the name not followed),
// and only the engine that wrote it removes it.

#include "platform/win32compat/Win32Files.h"
#include "scanner/zoning/GridaneAnalysis.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace orv::zoning::engine {

namespace {

constexpr const char* kXmlName = "GridaneZoningAnalysisXMLOutput.xml";

// The tags set to 1 are the five types TypeName knows. The table is constant, so the flag set
// reads the same in each file, and it lists the tags in the same order as the statistics of a
// region.
const char* const kFlags[11][2] = {
    {"junkflag", "1"},       {"textflag", "1"},        {"photoflag", "1"},
    {"drawingflag", "1"},    {"handwritingflag", "0"}, {"cartoonflag", "0"},
    {"tableflag", "1"},      {"graphflag", "0"},       {"businessgraphicflag", "0"},
    {"backgroundflag", "0"}, {"equationflag", "0"}};

// Indexed by the FULL_REGION_TYPE values, so the names must stay in the order of that enum: 4
// gives TABLE, while 5 or -1 gives null and the caller leaves the type element empty.
const char* TypeName(std::int32_t type) {
  static const char* const names[] = {"JUNK", "TEXT", "PHOTO", "DRAWING", "TABLE"};
  return type >= 0 && type < 5 ? names[type] : nullptr;
}

void Element(std::FILE* f, const char* tag, std::int32_t value) {
  std::fprintf(f, "<%s>\n%d\n</%s>\n", tag, value, tag);
}

}  // namespace

std::string GridaneAnalysis::XmlPath() {
  char folder[4096] = {};
  const DWORD n = ::GetTempPath(sizeof(folder), folder);
  // On success the count excludes the terminating null; a buffer that is too short yields the size
  // needed instead, so a count at or above the buffer size means no usable folder. The empty
  // string tells the caller so.
  if (n == 0 || n >= sizeof(folder)) return std::string();
  // No separator is added, so the folder text has to end in one.
  return std::string(folder) + kXmlName;
}

// A non-empty m_xml_written is the proof that this engine created the file. Clearing it makes a
// second call do nothing, so a file that someone else later creates under the same name is not
// deleted.
void GridaneAnalysis::RemoveOwnXml() {
  if (m_xml_written.empty()) return;
  ::unlink(m_xml_written.c_str());
  m_xml_written.clear();
}

std::int32_t GridaneAnalysis::CreateGridaneAnalysisXMLZoningInterchangeStandards() {
  // This engine's earlier file goes first; anyone else's stays.
  RemoveOwnXml();
  const std::string path = XmlPath();
  // O_EXCL makes the open fail when the name is still taken after the removal above, so another
  // engine's file is reported as an error and not overwritten. An empty path shares that failure
  // branch through -1.
  const int fd = path.empty() ? -1
                              : ::open(path.c_str(),
                                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    std::fprintf(stderr, "zoning: the XML file %s cannot be created: %s\n",
                 path.empty() ? "(no temporary folder)" : path.c_str(), std::strerror(errno));
    return -1;
  }
  // On success the stream owns the descriptor. On failure both descriptor and file are still held
  // here and must be released by hand, because m_xml_written is not set yet and RemoveOwnXml would
  // skip the file.
  std::FILE* f = ::fdopen(fd, "w");
  if (f == nullptr) {
    ::close(fd);
    ::unlink(path.c_str());
    return -1;
  }
  m_xml_written = path;
  std::fputs(
      "<?xml version=\"1.0\"?>\n"
      "<?xml-stylesheet type=\"text/xsl\" href=\"zoninganalysis.xsl\"?>\n"
      "<!DOCTYPE ZoningAnalysis SYSTEM \"zoninganalysis.dtd\">\n"
      "<ZoningAnalysis>\n"
      "<name>\nGridane Zoning Analysis\n</name>\n"
      "<version>\n1.0\n</version>\n",
      f);
  Element(f, "width_in_pixels", m_width);
  Element(f, "height_in_pixels", m_height);
  Element(f, "xresolution", m_xresolution);
  Element(f, "yresolution", m_yresolution);
  Element(f, "nregions", m_number_of_full_regions);
  std::fputs("<flagset>\n", f);
  for (const auto& flag : kFlags) std::fprintf(f, "<%s>\n%s\n</%s>\n", flag[0], flag[1], flag[0]);
  std::fputs("</flagset>\n", f);
  for (std::int32_t i = 0; i < m_number_of_full_regions; ++i) {
    const RegionFull& r = *m_full_regions[i];
    std::fputs("<zoning_region>\n<zoning_region_type>\n", f);
    if (const char* name = TypeName(r.Regiontype)) std::fprintf(f, "%s\n", name);
    std::fputs("</zoning_region_type>\n<bbox>\n", f);
    Element(f, "zoning_region_bounding_rectangle_xmin", r.Xmin);
    Element(f, "zoning_region_bounding_rectangle_xmax", r.Xmax);
    Element(f, "zoning_region_bounding_rectangle_ymin", r.Ymin);
    // The maxima are exclusive: a region covering columns 10 to 59 is written with xmin 10 and
    // xmax 60.
    Element(f, "zoning_region_bounding_rectangle_ymax", r.Ymax);
    std::fputs("</bbox>\n", f);
    // The closing vertex is counted too, so a plain rectangle reports 5.
    Element(f, "n_vertices", r.Nvertices);
    for (const auto& [tag, v] :
         {std::pair{"xvertices", r.Xvertices.get()}, std::pair{"yvertices", r.Yvertices.get()}}) {
      std::fprintf(f, "<%s>\n", tag);
      for (std::int32_t k = 0; v && k < r.Nvertices; ++k) std::fprintf(f, "%d ", v[k]);
      std::fprintf(f, "\n</%s>\n", tag);
    }
    Element(f, "zoning_region_size_in_pixels", r.Sizeinpixels);
    // Types without a probability field are written as 0, which keeps all eleven elements present
    // for each region. A value of 0.25 prints as 0.2500.
    const std::pair<const char*, double> stats[11] = {{"junkstat", r.Junkprobability},
                                                      {"textstat", r.Textprobability},
                                                      {"photostat", r.Photoprobability},
                                                      {"drawingstat", r.Drawingprobability},
                                                      {"handwritingstat", 0.0},
                                                      {"cartoonstat", 0.0},
                                                      {"tablestat", r.Tableprobability},
                                                      {"graphstat", 0.0},
                                                      {"businessgraphicstat", 0.0},
                                                      {"backgroundstat", 0.0},
                                                      {"equationstat", 0.0}};
    std::fputs("<zoning_region_type_statistics>\n", f);
    for (const auto& [tag, value] : stats) std::fprintf(f, "<%s>\n%6.4f\n</%s>\n", tag, value, tag);
    std::fputs("</zoning_region_type_statistics>\n</zoning_region>\n", f);
  }
  std::fputs("</ZoningAnalysis>\n", f);
  // Closing the stream also closes the descriptor. The recorded path stays, so RemoveOwnXml can
  // delete the file later.
  std::fclose(f);
  return 0;
}

}  // namespace orv::zoning::engine
