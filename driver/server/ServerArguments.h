#pragma once
// The command server's argument reading, apart from any execution: the
// start-up options and each command's arguments become plain records, so
// the readers can be tested and fuzzed without opening a path.  Every
// reader throws what its command answers for bad arguments.

#include <istream>
#include <string>
#include <vector>

// Start-up: main's argv with argv[1] "server", the root last.
struct AServerOptions {
  std::string modulePath;
  std::string root;  // ends in "/"
  std::string kind = "Generic Printer";
  std::string iccRoot;  // as given
  std::vector<std::string> localizationRoots;
  std::vector<std::string> nonLocalizableStrings;
  bool noStatus = false;
  bool debug = false;
  int cupsVersion = 272;
};
// Fewer than three arguments: AOrvException (-1) "Invalid command line
// arguments in ARepositoryServer::ARepositoryServer"; a bad option or an
// option whose value would be the root: "Invalid command line arguments.";
// "-cups-version" other than "1.1" or "1.2": "Invalid CUPS version.".
AServerOptions ParseServerOptions(int argc, const char* const* argv);

struct AListArguments {
  enum Names { kCodeNames, kMarketingNames, kDiscoveryNames };
  std::string subject;
  std::string output;
  bool filterOS = false;
  unsigned osVersion = 0;
  Names names = kCodeNames;
};
AListArguments ReadListArguments(std::istream& in);

struct AGetJSArguments {
  std::string model;
  std::string output;
  std::string region;
  std::string version;
  std::string format;  // empty: plist
  std::string compression;
};
AGetJSArguments ReadGetJSArguments(std::istream& in);

struct AGetDPNArguments {
  enum Links { kNone, kIcon, kICC };
  std::string model;
  std::string output;
  Links links = kNone;
};
// "Invalid links type." is the command's, after its redirection: a record
// with kNone is returned.
AGetDPNArguments ReadGetDPNArguments(std::istream& in);

struct ADebugArguments {
  bool help = false;
  std::string model;
  bool enabledState = false;
  bool dependences = false;
  bool values = false;
  bool check = false;
};
ADebugArguments ReadDebugArguments(std::istream& in);

struct AGetAttributeArguments {
  std::string ppdPath;
  std::string keyword;
};
AGetAttributeArguments ReadGetAttributeArguments(std::istream& in);
