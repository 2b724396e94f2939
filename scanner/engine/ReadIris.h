#pragma once
// Handing scanned pages to the text recogniser (creator 'JDLD',
// docs/hand-offs.md): the script the recogniser's application is sent,
// kept byte for byte (and written to "RIdebug.txt" of the private folder
// with the registry value "debugIris"), and its Linux form: Tesseract
// started with an argument vector, never a shell, its text moved onto the
// output path. Main thread only.

#include "platform/carbon/MacTypes.h"
#include "platform/cf/CFURL.h"

#include <string>
#include <vector>

class OCRSupport;

// The recognition's settings besides the files.
struct OCRSettings {
  int format = 17;   // 16 HTML, 17 text, 18 RTF, 19 PDF with text
  int language = 1;  // the recogniser's language number
  int layout = 0;    // 1 styled, else source
  int pdfKind = 0;   // 0 text, 1 text and image, 2 image and text, 3 image
  bool bookmarks = false;
  bool textInColor = false;
  bool embedFonts = false;
  bool graphics = false;
};

class ReadIris {
 public:
  static constexpr OSType kCreator = 0x4A444C44;  // 'JDLD'

  // Over the language table of this process, or `languages`.
  ReadIris();
  explicit ReadIris(const OCRSupport& languages);
  virtual ~ReadIris();

  // Recognises `count` pages (the source URL, then its numbered names)
  // into `output`: 0, or the code of docs/hand-offs.md.
  OSErr Run(CFURLRef source, int count, CFURLRef output, const OCRSettings& settings);
  OSErr OCRFiles(const std::string& application, int count, CFURLRef source, CFURLRef output,
                 const OCRSettings& settings, bool quit);

  // The script text for the application, the pages' and output's HFS paths.
  static std::string BuildScript(const std::string& application,
                                 const std::vector<std::string>& pages, const std::string& output,
                                 const OCRSettings& settings, bool quit);
  // Tesseract over the pages' absolute paths into `output`.
  int Recognise(const std::vector<std::string>& pages, const std::string& output,
                const OCRSettings& settings) const;

  // Ends a recognition under way (its program is stopped and Run answers
  // -128); callable from a signal handler.
  static void Interrupt();
  bool Debug() const { return fDebug; }

 private:
  const OCRSupport& fLanguages;
  bool fDebug = false;
};
