#pragma once
// A scanner model's profile: named sections of numbers in a text, from the
// device (the text it hands over) or from the model's compressed file
// "<support folder>/SPF/<base name>.spf"; the text with the higher VERSION
// is kept (a tie keeps the device's). docs/scanner-profile.md gives the
// grammar. Each owner builds its own profile; a missing one is no error:
// every lookup then fails and the caller uses its defaults.
//
//   CScannerProfile profile("orvsvSim", nullptr, 0, supportFolder);
//   double matrix[9];
//   if (profile.ParseScannerProfile("SLIDE", "", matrix, 9)) ...

#include "scanner/device/log/KembraLog.h"

#include <cstddef>
#include <memory>
#include <string>

// One source of profile text.
class CSPFSrc {
 public:
  CSPFSrc() = default;
  CSPFSrc(const CSPFSrc&) = delete;
  CSPFSrc& operator=(const CSPFSrc&) = delete;
  virtual ~CSPFSrc() = default;

  // 0 when `text` is null, `length` negative or `flag` non-zero; otherwise
  // keeps a copy of `length` bytes and a terminator and returns 1.
  int LoadFromBuffer(const char* text, long length, int flag);
  // 0, with `error` naming the file and why, when it cannot be read as a
  // profile file (ReadProfileFile: missing, not a regular file, too
  // large); otherwise decodes it, keeps its text when the decoded size is
  // not 0, and returns 1.
  int LoadFromFile(const std::string& path, std::string* error);

  // A source is present when it holds a text, even an empty one.
  bool Present() const { return fText != nullptr; }
  const char* Text() const { return fText.get(); }
  std::size_t Length() const { return fLength; }

 private:
  std::unique_ptr<char[]> fText;
  std::size_t fLength = 0;
};

class CScannerProfile {
 public:
  // A line piece holds at most this many characters and its terminator.
  static constexpr int kLineBuffer = 512;
  // Steps (tokens taken, lines read) a value reading may take.
  static constexpr int kMaxSteps = 10000;

  // Where a lookup reads its lines.
  struct Reader {
    const char* text;
    std::size_t position;
  };

  // Builds the profile from the device's text (null: none) and the file of
  // `baseName` in `supportFolder` (empty: no file).
  CScannerProfile(const char* baseName, const unsigned char* deviceText, unsigned long deviceLength,
                  const std::string& supportFolder);
  CScannerProfile(const CScannerProfile&) = delete;
  CScannerProfile& operator=(const CScannerProfile&) = delete;
  virtual ~CScannerProfile() = default;

  // The values of the section `name` (or "name_tag" with a tag), `count`
  // of them, from the lines after its key line.
  bool ParseScannerProfile(const char* name, const char* tag, double* values,
                           unsigned short count) const;
  // The same in `text`.
  static bool ParseScannerProfile(const char* name, const char* tag, double* values,
                                  unsigned short count, const char* text);
  // The raw block between "name\r\n" and "/name\r\n", at most capacity - 1
  // bytes and a terminator.
  bool ParseScannerProfileRaw(const char* name, char* destination, unsigned long capacity,
                              unsigned long* length) const;

  // The next line piece from the reader's position, or null at the end of
  // the text (a last line without a line end included).
  static char* sgets(char* buffer, int size, Reader& reader);
  // The next `count` values from the reader's position.
  static bool GetTheMatrix(double* values, const char* separators, unsigned short count,
                           Reader& reader);

  // The text kept (null: none).
  const char* Text() const { return fText.get(); }
  // The path of the file source looked at (empty: none).
  const std::string& FilePath() const { return fFilePath; }

 private:
  std::unique_ptr<char[]> fText;
  std::string fFilePath;
  std::unique_ptr<CKembraLog> fLog;
};
