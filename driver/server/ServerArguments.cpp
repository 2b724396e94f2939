/*
 * Turns the start-up argv and the text after each command word into records, touching nothing but
 * the stream or array it is given. The command readers take their positional words first and then,
 * except for the attribute reader, loop over the remaining words until extraction fails. Options
 * can therefore come in different orders. Checks that need more than the words themselves, such as
 * whether a model exists, are left to the command handlers.
 */
#include "driver/server/ServerArguments.h"

#include <cstring>

#include "driver/server/ServerText.h"
#include "platform/orvutils/AOrvException.h"

using namespace com_orv_cups_tessel1_util_1_0;

namespace {

[[noreturn]] void BadCommandLine() { throw AOrvException(-1, "Invalid command line arguments."); }

// The remaining blank-delimited words of a command line.
bool NextWord(std::istream& in, std::string& word) { return static_cast<bool>(in >> word); }

}  // namespace

// Scans the words strictly between argv[1] and the root. For {"tool", "server", "-d", "/r"} last
// is 3, so only index 2 is read as an option and the root becomes "/r/".
AServerOptions ParseServerOptions(int argc, const char* const* argv) {
  if (argc < 3)
    throw AOrvException(-1,
                        "Invalid command line arguments in ARepositoryServer::ARepositoryServer");
  AServerOptions options;
  options.modulePath = argv[0];
  options.root = argv[argc - 1];
  // The empty test comes first because back() on an empty string is undefined; an empty root
  // becomes "/".
  if (options.root.empty() || options.root.back() != '/') options.root += '/';
  const int last = argc - 1;
  for (int i = 2; i < last; ++i) {
    const std::string option = argv[i];
    // False when the option is the last word before the root, so that the root is not taken as its
    // value.
    const bool hasValue = i + 1 < last;
    if (option == "-nostatus") {
      options.noStatus = true;
    } else if (option == "-d") {
      options.debug = true;
    } else if (option == "-cups-version") {
      // Takes the next word whatever it is, the root included.
      const std::string value = argv[++i];
      // Since i was below last, the index reaches the root at most and stays inside argv. The
      // numbers must match IRepositoryServer::kCUPS11 and kCUPS12.
      if (value == "1.1")
        options.cupsVersion = 272;
      else if (value == "1.2")
        options.cupsVersion = 288;
      else
        throw AOrvException(-1, "Invalid CUPS version.");
    } else if (option == "-icc-root" || option == "-localization-root" ||
               option == "-non-localizable-strings" || option == "-kind") {
      if (!hasValue) BadCommandLine();
      const std::string value = argv[++i];
      if (option == "-icc-root")
        options.iccRoot = value;
      else if (option == "-localization-root")
        options.localizationRoots.push_back(value);
      else if (option == "-non-localizable-strings")
        options.nonLocalizableStrings.push_back(value);
      else
        options.kind = value;
    } else {
      BadCommandLine();
    }
  }
  return options;
}

AListArguments ReadListArguments(std::istream& in) {
  AListArguments args;
  in >> args.subject;
  bool marketing = false, discovery = false;
  std::string word;
  while (NextWord(in, word)) {
    if (word == "-c") {
      std::string version;
      in >> version;
      args.filterOS = true;
      // A version other than "1.1", or a missing one, selects 0x1050.
      args.osVersion = version == "1.1" ? 0x1040 : 0x1050;
    } else if (word == "-o") {
      ReadBracketedString(in, args.output);
    } else if (word == "-m" || word == "-n") {
      const bool isM = word == "-m";
      // Repeating the same option passes; just the mix of both is refused.
      if ((isM && discovery) || (!isM && marketing))
        throw AOrvInternalException(
            "Invalid arguments for LIST command:\"-m\" and \"-n\" options are mutually exclusive.");
      // The subject is already known here but is validated only after the loop. "foo -m" therefore
      // reports the misuse of "-m", while "foo" alone reports the general LIST error.
      if (args.subject != "models")
        throw AOrvInternalException(
            isM ? "Invalid arguments for LIST command: use \"-m\" option only with \"models\""
                : "Invalid arguments for LIST command: use \"-n\" option only with \"models\"");
      (isM ? marketing : discovery) = true;
      args.names = isM ? AListArguments::kMarketingNames : AListArguments::kDiscoveryNames;
    } else {
      throw AOrvInternalException("Invalid arguments for LIST command.");
    }
  }
  if (args.subject != "models" && args.subject != "regions" && args.subject != "languages")
    throw AOrvException(-1, "Invalid arguments for LIST command.");
  return args;
}

// The format and compression words are stored as given; HandleGetJS judges the format later.
AGetJSArguments ReadGetJSArguments(std::istream& in) {
  AGetJSArguments args;
  ReadBracketedString(in, args.model);
  std::string word;
  while (NextWord(in, word)) {
    if (word == "-o")
      ReadBracketedString(in, args.output);
    else if (word == "-r")
      in >> args.region;
    else if (word == "-v")
      ReadBracketedString(in, args.version);
    else if (word == "-f")
      in >> args.format;
    else if (word == "-c")
      in >> args.compression;
    else
      throw AOrvException(-1, "Invalid arguments for GETJS command.");
  }
  return args;
}

AGetDPNArguments ReadGetDPNArguments(std::istream& in) {
  AGetDPNArguments args;
  ReadBracketedString(in, args.model);
  std::string word;
  while (NextWord(in, word)) {
    if (word == "-o") {
      ReadBracketedString(in, args.output);
    } else if (word == "-icon" || word == "-icc") {
      // kNone doubles as "not chosen yet", so a second links option throws even when it repeats
      // the first.
      if (args.links != AGetDPNArguments::kNone)
        throw AOrvInternalException("Multiple definition of links type.");
      args.links = word == "-icon" ? AGetDPNArguments::kIcon : AGetDPNArguments::kICC;
    } else {
      throw AOrvInternalException("Invalid arguments for GETDPN command.");
    }
  }
  return args;
}

ADebugArguments ReadDebugArguments(std::istream& in) {
  ADebugArguments args;
  std::string sub;
  in >> sub;
  if (sub == "help") {
    args.help = true;
    // Leaves before the model is read, so help needs no further words.
    return args;
  }
  if (sub != "list-settings") throw AOrvException(-1, "Invalid sub command");
  ReadBracketedString(in, args.model);
  std::string word;
  // Words other than the four flags are passed over here, where the other option loops throw.
  while (NextWord(in, word)) {
    if (word == "enabled-state")
      args.enabledState = true;
    else if (word == "dependences")
      args.dependences = true;
    else if (word == "values")
      args.values = true;
    else if (word == "check")
      args.check = true;
  }
  return args;
}

// Both fields are blank-delimited words, so neither can contain a blank. A missing word leaves its
// field empty without a throw, and the handler then answers with an empty value.
AGetAttributeArguments ReadGetAttributeArguments(std::istream& in) {
  AGetAttributeArguments args;
  in >> args.ppdPath;
  in >> args.keyword;
  return args;
}
