/*
 * Translates between locale codes, the recogniser's language numbers, list entries and Tesseract's
 * language names, and tells which languages have their data on disk. The constructor tests one
 * data file per row and stores the results as flags; the later lookups read those flags and the
 * constant tables, so data added afterwards goes unnoticed until another table is made. Lookups
 * scan in table order and the first match wins, so moving rows can change answers.
 */
#include "scanner/engine/OCRSupport.h"

#include "platform/orvutils/RegionUtils.h"
#include "scanner/services/UtilsQRN.h"

#include <sys/stat.h>

#include <cstdlib>

namespace {

namespace RegionUtils = com_orv_cups_tessel1_util_1_0::RegionUtils;

struct Row {
  short language;
  short region;
  int number;  // the recogniser's language number
  int index;   // the entry of the user interface's list, 0 for none
};

// In the order of the original table; rows that share a language differ
// only in their codes.
constexpr Row kRows[51] = {
    {0, 0, 1, 1},     {1, 91, 6, 2},    {1, 1, 6, 2},    {1, 0, 6, 2},     {0, 91, 6, 2},
    {0, 1, 6, 2},     {3, 4, 8, 3},     {3, 0, 8, 3},    {0, 4, 8, 3},     {2, 3, 7, 4},
    {2, 0, 7, 4},     {0, 3, 7, 4},     {6, 8, 11, 5},   {6, 86, 11, 5},   {6, 0, 11, 5},
    {0, 8, 11, 5},    {0, 86, 11, 5},   {4, 5, 4, 6},    {4, 0, 4, 6},     {0, 5, 4, 6},
    {5, 7, 12, 7},    {5, 0, 12, 7},    {0, 7, 12, 7},   {0, 71, 2, 8},    {11, 14, 65, 9},
    {11, 0, 65, 9},   {33, 52, 67, 10}, {33, 0, 67, 10}, {23, 51, 66, 11}, {32, 49, 27, 12},
    {32, 32, 27, 12}, {0, 2, 5, 0},     {44, 72, 24, 0}, {130, 73, 34, 0}, {18, 68, 14, 0},
    {38, 56, 15, 0},  {7, 9, 3, 0},     {27, 44, 47, 0}, {13, 17, 30, 0},  {14, 20, 23, 0},
    {26, 43, 16, 0},  {24, 41, 48, 0},  {9, 12, 9, 0},   {25, 42, 17, 0},  {0, 10, 10, 0},
    {37, 39, 18, 0},  {39, 57, 19, 0},  {40, 66, 20, 0}, {19, 53, 68, 0},  {17, 24, 21, 0},
    {45, 62, 29, 0},
};

struct Language {
  int number;
  const char* tesseract;
};
constexpr Language kLanguages[] = {
    {1, "eng"},      {5, "eng"},      {2, "por"},  {10, "por"}, {6, "fra"},  {7, "deu"},
    {8, "ita"},      {11, "spa"},     {4, "nld"},  {12, "swe"}, {3, "dan"},  {9, "nor"},
    {30, "fin"},     {27, "rus"},     {29, "ukr"}, {24, "bul"}, {34, "cat"}, {14, "hrv"},
    {15, "ces"},     {19, "slk"},     {20, "slv"}, {16, "hun"}, {17, "pol"}, {18, "ron"},
    {21, "tur"},     {23, "ell"},     {47, "est"}, {48, "lit"}, {65, "jpn"}, {66, "kor"},
    {67, "chi_sim"}, {68, "chi_tra"},
};

bool IsFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

OCRSupport& OCRSupport::Instance() {
  // Allocated once and never deleted, so the reference stays valid even for code that runs during
  // static destruction.
  static OCRSupport* table = new OCRSupport(DefaultTessdata());  // lives until exit
  return *table;
}

OCRSupport::OCRSupport(const std::string& tessdata) {
  for (int row = 0; row < TableSize(); ++row) {
    // The empty-name test comes first, so a number missing from kLanguages leaves its row
    // uninstalled instead of probing for a file named just ".traineddata".
    const std::string language = TesseractLanguage(kRows[row].number);
    fInstalled[row] = !language.empty() && IsFile(tessdata + "/" + language + ".traineddata");
  }
}

OCRSupport::~OCRSupport() = default;

// The constructor writes this many flags into fInstalled, whose size of 51 is fixed in the header,
// so the two must change together.
int OCRSupport::TableSize() { return static_cast<int>(sizeof kRows / sizeof kRows[0]); }

int OCRSupport::GetResStringIndexFromIndex(int row) const {
  // The range test must precede the flag, which is read by row. An answer of 0 can also come from
  // an installed row that the list does not offer.
  if (row < 0 || row >= TableSize() || !fInstalled[row]) return 0;
  return kRows[row].index;
}

int OCRSupport::GetLangIDFromResStringIndex(int index) {
  // Installation is not considered here. Index 2 stops at its first row and gives 6; index 0 is
  // matched like any other and gives 5, from the first row without a list entry.
  for (const Row& row : kRows)
    if (row.index == index) return row.number;
  return 1;
}

int OCRSupport::GetCurrentOSResStringIndex() const {
  short language = 0, region = 0;
  GetLocaleCodesForOS(&language, &region);
  // Both codes must match exactly; there is no fallback to the language alone. A matching row
  // without a list entry, such as 44 with 72, answers 0 rather than 1.
  for (int row = 0; row < TableSize(); ++row)
    if (fInstalled[row] && kRows[row].language == language && kRows[row].region == region)
      return kRows[row].index;
  return 1;
}

void OCRSupport::GetLocaleCodesForOS(short* language, short* region) {
  // Both pointers must be non-null, since the codes are read back through them for the log.
  RegionUtils::GetCurrentLangAndRegionCodes(language, region);
  // The Script Manager's selector the region is read with, then the codes.
  IntentDebug& log = IntentDebug::GetMethod();
  log.DebugValue("selector", RegionUtils::kScriptManagerRegionCode, false);
  log.DebugValue("regionCode", *region, false);
  log.DebugValue("langCode", *language, false);
}

std::string OCRSupport::TesseractLanguage(int languageNumber) {
  for (const Language& l : kLanguages)
    if (l.number == languageNumber) return l.tesseract;
  return {};
}

bool OCRSupport::LanguageInstalled(int languageNumber) const {
  for (int row = 0; row < TableSize(); ++row)
    if (kRows[row].number == languageNumber && fInstalled[row]) return true;
  return false;
}

std::string OCRSupport::DefaultTessdata() {
  const char* prefix = std::getenv("TESSDATA_PREFIX");
  // A folder from the environment is returned without testing that it exists; an empty value
  // counts as unset.
  if (prefix && *prefix) return prefix;
  static const char* const kFolders[] = {"/usr/share/tesseract-ocr/5/tessdata",
                                         "/usr/share/tesseract-ocr/4.00/tessdata"};
  for (const char* folder : kFolders) {
    struct stat st;
    if (stat(folder, &st) == 0 && S_ISDIR(st.st_mode)) return folder;
  }
  return kFolders[0];
}
