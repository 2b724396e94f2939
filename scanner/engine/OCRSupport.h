#pragma once
// The recognition languages: for each of the 51 rows, the Mac language and
// region codes it stands for, the recogniser's language number, the
// number of its entry in the user interface's language list (0 when the
// list does not offer it) and whether its language data is installed.
// The recogniser is Tesseract; a row is installed when its language's
// "<tessdata>/<language>.traineddata" exists (docs/hand-offs.md), checked
// once, when the table is made.

#include <string>

class OCRSupport {
 public:
  // The table of this process, made on first use over the default
  // language folder (DefaultTessdata).
  static OCRSupport& Instance();
  // A table over the language folder `tessdata`.
  explicit OCRSupport(const std::string& tessdata);
  virtual ~OCRSupport();

  static int TableSize();
  // The row's string index when the row is installed, else 0 (also for a
  // row outside the table).
  int GetResStringIndexFromIndex(int row) const;
  // The language number of the first row with the string index; 1
  // (English) when none has it.
  static int GetLangIDFromResStringIndex(int index);
  // The string index of the first installed row whose language and region
  // codes are the system's; 1 when none matches.
  int GetCurrentOSResStringIndex() const;
  // The language and region codes of this process's locale, also written
  // to the debug log (IntentDebug) as the values "selector" (the Script
  // Manager's region selector), "regionCode" and "langCode".
  static void GetLocaleCodesForOS(short* language, short* region);
  // Tesseract's name of a language number ("eng", "fra" ...); empty for a
  // number no row has.
  static std::string TesseractLanguage(int languageNumber);
  // Whether a row with the language number is installed.
  bool LanguageInstalled(int languageNumber) const;
  // $TESSDATA_PREFIX when set and not empty, else the first of Debian's
  // language folders that exists (the newest one's name when none does).
  static std::string DefaultTessdata();

 private:
  bool fInstalled[51] = {};
};
