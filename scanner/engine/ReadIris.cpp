/*
 * Recognises scanned pages by running Tesseract as a child process and moving its result onto the
 * output path. Run reads the debug switch, starts the recogniser's application where there is one,
 * and calls OCRFiles, which builds the script, hands the pages to Recognise and then deletes them
 * unless debugging. A pipe shared by the whole process lets Interrupt end the wait for the child.
 * Results are 0, one of the negative codes below, or the program's own non-zero exit status.
 */
#include "scanner/engine/ReadIris.h"

#include "platform/launch/LaunchTable.h"
#include "platform/launch/Processes.h"
#include "platform/win32compat/Win32Registry.h"
#include "scanner/engine/HandOffFiles.h"
#include "scanner/engine/OCRSupport.h"
#include "scanner/services/CAccessPrefs.h"
#include "scanner/services/UtilsQRN.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

// Interrupt writes a byte that ends the wait for the program; made when the
// first ReadIris is.
int gInterruptPipe[2] = {-1, -1};
void MakeInterruptPipe() {
  // The static initialiser makes the pipe once, however many ReadIris objects exist. Non-blocking
  // ends let the drain loop stop on an empty pipe and keep Interrupt from hanging on a full one;
  // close-on-exec keeps both ends out of the child.
  static const bool made = ::pipe2(gInterruptPipe, O_CLOEXEC | O_NONBLOCK) == 0;
  (void)made;
}
void DrainInterrupts() {
  char bytes[64];
  while (gInterruptPipe[0] >= 0 && ::read(gInterruptPipe[0], bytes, sizeof bytes) > 0) {
  }
}

constexpr OSErr kNoOutput = -36;         // ioErr
constexpr OSErr kStartRefused = -43;     // fnfErr
constexpr OSErr kNoTesseractForm = -50;  // paramErr
constexpr OSErr kEndedBySignal = -128;   // userCanceledErr
constexpr const char* kSevenDays = "604800";

const char* Bool(bool on) { return on ? "true\r" : "false\r"; }

// Tesseract's form of a text format: its configuration and the extension
// of the file it writes; null for a format it lacks.
const char* TesseractFormat(int format) {
  // The returned word serves twice, as the last argument of the command and as the file extension,
  // so both uses must stay equal. RTF (18) falls to the default and is refused by Recognise.
  switch (format) {
    case 16:
      return "hocr";
    case 17:
      return "txt";
    case 19:
      return "pdf";
    default:
      return nullptr;
  }
}

// Moves `from` onto `to`: a rename, else a copy and the original removed.
bool Move(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) == 0) return true;
  // Only a move between file systems (EXDEV) is worth a copy; any other rename error fails at once
  // and leaves `from` in place.
  if (errno != EXDEV) return false;
  std::error_code error;
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
  if (error) return false;
  ::unlink(from.c_str());
  return true;
}

}  // namespace

ReadIris::ReadIris() : ReadIris(OCRSupport::Instance()) {}
// Only a reference to the language table is kept, so the table must outlive this object.
ReadIris::ReadIris(const OCRSupport& languages) : fLanguages(languages) { MakeInterruptPipe(); }
ReadIris::~ReadIris() = default;

void ReadIris::Interrupt() {
  // Before the first ReadIris is made there is no pipe and the call does nothing. Keep this method
  // to plain calls such as write, because it may run inside a signal handler.
  if (gInterruptPipe[1] < 0) return;
  const char byte = 1;
  if (::write(gInterruptPipe[1], &byte, 1) < 0) return;  // full: a stop is pending anyway
}

// Lines end in a carriage return, except the last. The order matters to the script: an open
// document is closed first, the settings are made before the pages open, and recognition comes
// after all of them.
std::string ReadIris::BuildScript(const std::string& application,
                                  const std::vector<std::string>& pages, const std::string& output,
                                  const OCRSettings& s, bool quit) {
  std::string t = "tell application \"" + handoff::Escape(application) + "\"\rwith timeout of " +
                  kSevenDays +
                  " seconds\rset the character spacing of the settings to auto\r"
                  "if exists document 1 then\rclose document 1\rend if\r";
  t += "set the language of the settings to " + std::to_string(s.language) + "\r";
  t += "set the document type of the settings to standard\r";
  t += std::string("set the PDF bookmarks of the settings to ") + Bool(s.bookmarks);
  t += std::string("set the text in color of the settings to ") + Bool(s.textInColor);
  t += std::string("set the PDF embed fonts of the settings to ") + Bool(s.embedFonts);
  t += std::string("set the graphics included of the settings to ") + Bool(s.graphics);
  const char* formats[] = {"HTML\r", "Unicode\r", "RTF\r", "PDF\r"};
  // The range test protects the array index: 19 picks formats[3], "PDF". A format outside 16 to 19
  // leaves the line out, so the application's own setting stands.
  if (s.format >= 16 && s.format <= 19)
    t += std::string("set the text format of the settings to ") + formats[s.format - 16];
  const char* kinds[] = {"PDF_Text\r", "PDF_Text_Image\r", "PDF_Image_Text\r", "PDF_Image\r"};
  if (s.format == 19 && s.pdfKind >= 0 && s.pdfKind <= 3)
    t += std::string("set the PDF kind of the settings to ") + kinds[s.pdfKind];
  t += std::string("set the text layout of the settings to ") +
       (s.layout == 1 ? "styled\r" : "source\r");
  for (const std::string& page : pages) t += "open file \"" + handoff::Escape(page) + "\"\r";
  t += "recognize saving to file \"" + handoff::Escape(output) + "\"\r";
  t += "close document 1\r";
  t += quit ? "quit saving no\rend timeout\rend tell" : "end timeout\rend tell";
  return t;
}

OSErr ReadIris::Run(CFURLRef source, int count, CFURLRef output, const OCRSettings& settings) {
  DWORD type = 0, length = sizeof(DWORD);
  DWORD value = 0;
  BYTE bytes[sizeof(DWORD)] = {};
  const bool present = GetRegValue("debugIris", &type, bytes, &length) == 0;
  // Builds the number from its lowest byte up, so bytes 1, 0, 0, 0 give 1 on any host. The double
  // bound accepts values shorter than four bytes and never reads past the buffer.
  for (DWORD i = 0; present && i < length && i < sizeof bytes; ++i)
    value |= DWORD{bytes[i]} << (8 * i);
  fDebug = present && value != 0;

  // The recogniser's application is started when it is one and does not
  // run; a command (Tesseract) runs once, for the pages.
  Str255 name = {0};
  if (UtilsQRN::FindRunningProcess(nullptr, kCreator, name) != noErr) {
    const auto row = orv::launch::ApplicationForCreator(kCreator);
    if (row && !row->command) {
      CAccessPrefs::GetPrefs().LaunchTheApp(kCreator, nullptr);
      // Asks again after the launch to fill in the name; if the process is still not found, the
      // result is ignored and the run continues, as the name goes only into the script.
      UtilsQRN::FindRunningProcess(nullptr, kCreator, name);
    }
  }
  return OCRFiles(UtilsQRN::P2Cstr(name), count, source, output, settings, true);
}

OSErr ReadIris::OCRFiles(const std::string& application, int count, CFURLRef source,
                         CFURLRef output, const OCRSettings& settings, bool quit) {
  const std::string name = UtilsQRN::TigerOrGreater() ? "DPE 11.6" : application;
  const std::vector<std::string> pages = handoff::PagePaths(source, count);
  std::vector<std::string> hfsPages;
  for (const std::string& page : pages) hfsPages.push_back(handoff::HFSPath(page));
  const std::string target = handoff::PathOf(output);
  const std::string script = BuildScript(name, hfsPages, handoff::HFSPath(target), settings, quit);
  // Written before recognition starts, so the script is on disk even when the run fails.
  if (fDebug) handoff::CreatePrivateFile("RIdebug.txt", script);
  const int result = target.empty() ? kNoTesseractForm : Recognise(pages, target, settings);
  // The page files are used up whether recognition succeeded or not; a caller that wants to retry
  // must keep its own copies. Debug mode leaves them on disk.
  if (!fDebug)
    for (const std::string& page : pages)
      if (!page.empty()) ::unlink(page.c_str());
  return static_cast<OSErr>(result);
}

int ReadIris::Recognise(const std::vector<std::string>& pages, const std::string& output,
                        const OCRSettings& settings) const {
  const char* format = TesseractFormat(settings.format);
  const std::string language = OCRSupport::TesseractLanguage(settings.language);
  // All refusals come before the first temporary file is created, so these early returns have
  // nothing to clean up.
  if (pages.empty() || !format || language.empty() ||
      !fLanguages.LanguageInstalled(settings.language))
    return kNoTesseractForm;
  std::string list;
  for (const std::string& page : pages) {
    // The list file holds one path per line, so a newline inside a path would split it into two
    // pages.
    if (page.empty() || page[0] != '/' || page.find('\n') != std::string::npos)
      return kNoTesseractForm;
    list += page + "\n";
  }
  const auto row = orv::launch::ApplicationForCreator(kCreator);
  if (!row || !orv::launch::IsProgram(row->program)) return kStartRefused;

  const std::string listFile = handoff::CreateUniquePrivateFile("ocr-pages.", list);
  // Creating this file reserves a unique name. Tesseract appends the extension itself, so base X
  // with format 17 produces X.txt, and both files need removing afterwards.
  const std::string base = handoff::CreateUniquePrivateFile("ocr-text.");
  const std::string produced = base.empty() ? std::string() : base + "." + format;
  int result = kNoOutput;
  if (!listFile.empty() && !base.empty()) {
    std::vector<std::string> argv = {row->program};
    argv.insert(argv.end(), row->arguments.begin(), row->arguments.end());
    // The page list stands in for the image, followed by the output base and the options; the
    // format's configuration name must come last.
    argv.insert(argv.end(), {listFile, base, "-l", language});
    // Text-only PDF is the one kind with its own Tesseract switch; kinds 1 to 3 all run with the
    // same arguments.
    if (settings.format == 19 && settings.pdfKind == 0)
      argv.insert(argv.end(), {"-c", "textonly_pdf=1"});
    argv.push_back(format);
    // Discards interrupts left from before this run. One that arrives after this point stays in
    // the pipe and ends the wait below, even if it comes before the child has started.
    DrainInterrupts();
    pid_t pid = 0;
    int status = 0;
    if (orv::launch::SpawnWaitable(row->program, argv, &pid) != noErr) {
      result = kStartRefused;
    } else {
      const bool ended = orv::launch::WaitForChild(pid, -1, &status, gInterruptPipe[0]);
      if (!ended) {
        ::kill(pid, SIGTERM);
        // Waits again without the pipe, whose unread byte would end this wait too, so that the
        // stopped child is collected.
        orv::launch::WaitForChild(pid, -1, &status);
      }
      DrainInterrupts();
      // The interrupt is tested before the exit status, so a program that catches SIGTERM and
      // exits with 0 still counts as stopped and its output is not moved.
      if (!ended || !WIFEXITED(status))
        result = kEndedBySignal;
      else if (WEXITSTATUS(status) != 0)
        result = WEXITSTATUS(status);
      else
        result = Move(produced, output) ? 0 : kNoOutput;
    }
  }
  // Runs on success and failure alike. After a successful move the produced file is already gone
  // and its unlink simply fails.
  for (const std::string& f : {listFile, base, produced})
    if (!f.empty()) ::unlink(f.c_str());
  return result;
}
