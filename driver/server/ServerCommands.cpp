// The command handlers of ARepositoryServer.
#include <cups/ppd.h>

#include <iostream>
#include <set>

#include "driver/server/AAttributeMgrUtils.h"
#include "driver/server/AProcessIOContext.h"
#include "driver/server/ARepositoryServer.h"
#include "driver/server/JobSettingsCacheBlock.h"
#include "driver/server/ServerPPDParts.h"
#include "platform/cf/CFDictionary.h"
#include "platform/cf/CFURL.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/AUrl.h"
#include "platform/orvutils/CF_auto_ptr.h"
#include "platform/orvutils/attributes/PrinterInfoDefs.h"
#include "platform/orvutils/settings/ATypeRegistry.h"
#include "platform/orvutils/settings/JobSettingsStorage.h"
#include "platform/orvutils/settings/SettingValues.h"
#include "platform/orvutils/settings/SettingsContainers.h"

using namespace com_orv_cups_tessel1_util_1_0;

namespace {

// One payload line: a value's backslashes and line ends are escaped ("\\",
// "\n", "\r"), so that no value can end its line and forge a status line.
void PrintLine(const AOrvString& text) {
  std::string line;
  for (const char* c = text.GetCString(); *c != '\0'; ++c) {
    switch (*c) {
      // Doubling the backslash keeps the escaping reversible: a backslash followed by the letter n
      // in a value prints as two backslashes and n, which differs from an escaped line end.
      case '\\':
        line += "\\\\";
        break;
      case '\n':
        line += "\\n";
        break;
      case '\r':
        line += "\\r";
        break;
      default:
        line += *c;
    }
  }
  std::cout << line << '\n';
}

}  // namespace

// The arguments are read in full before the output is redirected, so bad ones throw while the
// output is still where it was. The finish line comes after the whole payload and is not reached
// when something throws.
int ARepositoryServer::HandleList(std::istream& in) {
  const AListArguments args = ReadListArguments(in);
  AProcessIOContext::Instance().RedirectOutput(args.output.c_str());
  if (args.subject == "models") {
    // Collects names across the models for "-n" and is printed after the loop; in the other modes
    // it stays empty and adds no lines.
    AAttributeMgrUtils::NameSet discovery;
    const AAttributePath marketing =
        AAttributePath(PrinterInfoDefs::kPrinterTicketStdAttr) + "PMMakeAndModelName";
    for (const auto& [codeName, model] : fPrinters) {
      // The filter applies only when "-c" was given, since osVersion is 0 otherwise.
      if (args.filterOS && !model->IsOSVersionSupported(args.osVersion, kQuillanCodeBase)) continue;
      switch (args.names) {
        case AListArguments::kMarketingNames:
          PrintLine(model->GetRelativeChild(marketing, true)->GetValue(true).GetString());
          break;
        case AListArguments::kDiscoveryNames:
          AAttributeMgrUtils::GetPrinterDiscoveringNames(*model, discovery);
          break;
        case AListArguments::kCodeNames:
          PrintLine(codeName);
          break;
      }
    }
    for (const AOrvString& name : discovery) PrintLine(name);
  } else if (args.subject == "regions") {
    for (const auto& region : fRegions) PrintLine(region.first);
  } else {
    // Only "languages" gets here, because ReadListArguments refuses other subjects.
    for (const AOrvString& language : fPPD->LanguageNames()) PrintLine(language);
  }
  WriteFinish("LIST");
  return 0;
}

int ARepositoryServer::HandleGetPPD(std::istream& in) {
  const PPDCommandHook hook = GetPPDCommandHook();
  if (hook == nullptr)
    throw AOrvNotReadyException("APPDGenerator - the PPD generator is not available yet");
  // The hook writes the finish line itself, so a WriteFinish here would answer twice.
  return hook(*this, in);
}

// Serves the stored settings of one model in one of three ways: as the PPD comment block, as raw
// bytes on the output, or as a file at the given path. Errors about the model or the format arise
// after the redirection.
int ARepositoryServer::HandleGetJS(std::istream& in) {
  const AGetJSArguments args = ReadGetJSArguments(in);
  AProcessIOContext::Instance().RedirectOutput(args.output.c_str());
  // Called for its effect on the cache, hence the null out-parameters. It has to come before
  // GetModelCacheStoredForms, which would otherwise give the forms of the model cached earlier.
  GetModelInfo(AOrvString(args.model.c_str()), AOrvString(args.region.c_str()),
               AOrvString(args.version.c_str()), nullptr, nullptr);
  const AStoredForms& forms = GetModelCacheStoredForms();
  // An empty format means the same as "plist". Another word than "ppd" is refused here, after the
  // model has been built.
  if (!args.format.empty() && args.format != "plist") {
    if (args.format != "ppd") throw AOrvException(-1, "Invalid -f option value for GETJS command.");
    std::cout << forms.block;
  } else if (args.output.empty()) {
    // No file to write: the stored settings go to the reply pipe.
    if (forms.stored)
      std::cout.write(reinterpret_cast<const char*>(CFDataGetBytePtr(forms.stored.get())),
                      CFDataGetLength(forms.stored.get()));
  } else {
    const AUrl url(AOrvString(args.output.c_str()), false);
    AutoResource<IDataContainer> container(AURLDataContainer::Create(url.GetCFURL(), 0644));
    if (!container) throw AOrvException(-1, "Invalid output path for GETJS command.");
    // Compression matters just in this branch, and a value other than "gz" adds no archive layer.
    if (args.compression == "gz") container.reset(AArchiveDataContainer::Create(container.get()));
    container->SetData(forms.stored.get());
  }
  WriteFinish("GETJS");
  return 0;
}

// An icon is looked up in the loaded tree and leaves the one-model cache alone, while colour
// profiles need the model's printer information and so make the cache switch to this model.
int ARepositoryServer::HandleGetDPN(std::istream& in) {
  const AGetDPNArguments args = ReadGetDPNArguments(in);
  AProcessIOContext::Instance().RedirectOutput(args.output.c_str());
  const AOrvString model(args.model.c_str());
  switch (args.links) {
    case AGetDPNArguments::kNone:
      throw AOrvInternalException("Invalid links type.");
    case AGetDPNArguments::kIcon: {
      const AAttributePath path = AAttributePath(PrinterInfoDefs::kPBMInfoAttr) +
                                  PrinterInfoDefs::kDefaultTagAttr + PrinterInfoDefs::kIconFileAttr;
      const AAttribute* icon = GetPrinterRootTag(model)->GetRelativeChildNoThrow(path, true);
      // A model without an icon entry prints no payload line but still finishes normally; an
      // unknown model has already thrown in GetPrinterRootTag.
      if (icon != nullptr) PrintLine(icon->GetValueText(true));
      break;
    }
    case AGetDPNArguments::kICC: {
      IPrinterInformation* info = nullptr;
      GetModelInfo(model, AOrvString(), AOrvString(), &info, nullptr);
      for (const ASettingValueResource& value : info->GetAllColorSyncProfiles()) {
        // The static_cast below checks nothing at run time, so an empty value and a value of
        // another type must both be turned away first.
        if (value.empty())
          throw AOrvBadParameterException("Can not perform casting: variant is not initialized");
        if (!(value.type() == AColorSyncProfile::kTypeName))
          ThrowBadCastException(AColorSyncProfile::kTypeName, value.type().GetCString());
        AOrvString location = static_cast<const AColorSyncProfile*>(value.get())->GetURL();
        fMgr->ResolveString(location);
        // Built from the text as ResolveString left it. Null comes back when that text is not a
        // valid URL string.
        CF_auto_ptr<CFURLRef> url(CFURLCreateWithString(nullptr, location.GetCFString(), nullptr));
        if (!url)
          throw AOrvException(
              -1, std::string("Invalid colour profile location: ") + location.GetCString());
        CF_auto_ptr<CFURLRef> absolute(CFURLCopyAbsoluteURL(url.get()));
        // A null absolute URL must not reach CFURLCopyFileSystemPath, so it is carried on as a
        // null path and both failures share the one test below.
        CF_auto_ptr<CFStringRef> path(
            absolute ? CFURLCopyFileSystemPath(absolute.get(), kCFURLPOSIXPathStyle) : nullptr);
        if (!path)
          throw AOrvException(
              -1, std::string("Invalid colour profile location: ") + location.GetCString());
        PrintLine(AOrvString(path.get()));
      }
      break;
    }
  }
  WriteFinish("GETDPN");
  return 0;
}

// Lists the settings of the model and, with "check", makes a second pass that tests their storage.
// The settings belong to the server's cache, so they are only read here and not released.
int ARepositoryServer::HandleDebug(std::istream& in) {
  const ADebugArguments args = ReadDebugArguments(in);
  if (args.help) {
    std::cout << "list-settings <model name> [enabled-state] [dependences] [values] [check]\n";
    WriteFinish("DEBUG");
    return 0;
  }
  AJobSettings* settings = nullptr;
  GetModelInfo(AOrvString(args.model.c_str()), AOrvString(), AOrvString(), nullptr, &settings);
  for (const auto& entry : *settings) {
    const ASetting& setting = *entry;
    // Enabled-state settings are hidden unless asked for; the check pass below leaves them out in
    // either case.
    if (setting.IsEnabledState() && !args.enabledState) continue;
    std::cout << setting.GetCodeName().GetCString();
    if (setting.IsEnabledState())
      std::cout << " (enabled state)";
    else if (setting.IsSynthetic())
      std::cout << " (synthetic)";
    std::cout << ": " << ATypeRegistry::TypeNameFromTag(setting.GetTypeTag()).GetCString() << " ("
              << setting.GetTypeTag().GetCString() << ")";
    if (args.values) {
      std::cout << " : ";
      // The catch sits inside the loop over settings, so one whose values cannot be produced shows
      // the message on its own line and the listing goes on. Values printed before the throw stay
      // on that line.
      try {
        for (const auto& [id, value] : setting.GetAllValidValues(true))
          std::cout << value.ToValueString().GetCString() << "("
                    << value.ToCodeString().GetCString() << " - "
                    << value.ToUserString().GetCString() << ") ";
      } catch (const AOrvException& e) {
        std::cout << "Caught an exception: " << e.what();
      }
    }
    std::cout << '\n';
    if (args.dependences) {
      // Prints the count and then the code names, so dependencies A and B appear as "<-(2) A B". A
      // setting with none gets no line.
      const auto list = [](const char* mark, const std::vector<ASetting*>& others) {
        if (others.empty()) return;
        std::cout << mark << others.size() << ") ";
        for (const ASetting* other : others) std::cout << other->GetCodeName().GetCString() << ' ';
        std::cout << '\n';
      };
      list("<-(", setting.GetDependencies());
      list("->(", setting.GetOutDependencies());
    }
  }
  // Round trip: each valid value is written to a container, read back and compared with what went
  // in.
  if (args.check) {
    unsigned long failures = 0;
    for (const auto& entry : *settings) {
      const ASetting& setting = *entry;
      if (setting.IsEnabledState()) continue;
      std::cout << "Checking " << setting.GetCodeName().GetCString() << ": ";
      for (const auto& [id, value] : setting.GetAllValidValues(true)) {
        // A new dictionary for each value keeps the entry written for the previous value from
        // being read back in its place.
        CF_auto_ptr<CFMutableDictionaryRef> dict(CFDictionaryCreateMutable(
            nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
        AutoResource<ISettingsContainer> container(
            ADictionarySettingsContainer::Create(dict.get()));
        std::cout << value.ToValueString().GetCString();
        if (!container) throw AOrvInternalException("Unable to create DictionarySettingsContainer");
        try {
          setting.WriteValueToContainer(*container, value);
          const ASettingValueResource back = setting.ReadValueFromContainer(*container);
          if (back != value) {
            std::cout << "(FAILED) ";
            // Mismatches here and exceptions below go into the same count. The total is only
            // reported as payload: the command still finishes and returns 0 when it is above zero.
            ++failures;
          } else {
            std::cout << ' ';
          }
        } catch (const AOrvException& e) {
          std::cout << "(EXCEPTION CAUGHT: " << e.what() << ") ";
          ++failures;
        }
      }
      std::cout << '\n';
    }
    std::cout << "FAILED: " << failures << '\n';
  }
  WriteFinish("DEBUG");
  return 0;
}

// Prints exactly one payload line. A PPD that does not open, a keyword that is not found and an
// attribute without a value all give the same empty line, so the caller cannot tell them apart.
int ARepositoryServer::HandleGetAttributeFromPPD(std::istream& in) {
  const AGetAttributeArguments args = ReadGetAttributeArguments(in);
  AOrvString result;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  if (ppd_file_t* ppd = ppdOpenFile(args.ppdPath.c_str())) {
    // The null spec matches an attribute whatever its option keyword is, so the first one with
    // this name is taken.
    ppd_attr_t* attr = ppdFindAttr(ppd, args.keyword.c_str(), nullptr);
    // The value's memory belongs to ppd and is freed by ppdClose, so it has to be taken over
    // before the close.
    if (attr != nullptr && attr->value != nullptr) result = AOrvString(attr->value);
    ppdClose(ppd);
  }
#pragma GCC diagnostic pop
  PrintLine(result);
  WriteFinish("GETATTRIBUTE");
  return 0;
}

int ARepositoryServer::HandleRestart(std::istream&) {
  WriteError("RESTART command is not implemented");
  return -1;
}
