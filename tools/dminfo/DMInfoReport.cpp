#include "tools/dminfo/DMInfoReport.h"

#include <optional>

#include "devicemodel/modelinfo/ADMModelInfoImp.h"
#include "devicemodel/modelinfo/ADMModelInfoManager.h"
#include "platform/foundation/NSString.h"
#include "tools/common/Arguments.h"

namespace orv::dminfo {
namespace {

constexpr orv::tools::Usage kUsage{"orv-dminfo", "usage: orv-dminfo MODEL [--table T --path P]\n"};

std::string Text(const std::optional<std::string>& s) { return s ? *s : "(none)"; }

std::string Joined(const std::optional<std::vector<std::string>>& names) {
  if (!names) return "(none)";
  std::string text;
  for (const std::string& n : *names) text += (text.empty() ? "" : ", ") + n;
  return text;
}

}  // namespace

int Run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  std::optional<std::string> model, table, path;
  orv::tools::Arguments options;
  options.Text("--table", table).Text("--path", path).Words([&model](const std::string& word) {
    if (model || word.empty() || word == "-") return "one MODEL, not '" + word + "'";
    model = word;
    return std::string();
  });
  // A wrong command line gets the usage alone.
  if (options.Parse(arguments) || !model || table.has_value() != path.has_value()) {
    return kUsage.Refuse(err, "");
  }
  auto info = std::dynamic_pointer_cast<ADMModelInfoImp>(
      ADMModelInfoManager::SharedManager()->ModelInfoWithModelName(*model));
  if (table) {
    const DMTableName name = *table == kZMFKey ? kZMFTableName : DMTableName(*table);
    const PlistValue value = info->ValueForInfoPath(*path, name);
    if (value.IsNull()) {
      err << "orv-dminfo: no value at '" << *path << "' in table '" << *table << "' for '" << *model
          << "'\n";
      return 1;
    }
    out << StringWithFormat("%@", value) << "\n";
    return 0;
  }
  auto tree = info->InfoFromTable(kZMFTableName);
  if (!tree) {
    err << "orv-dminfo: no model information for '" << *model << "'\n";
    return 1;
  }
  out << "Model: " << *model << " (" << ADMModelInfoImp::NormalizeModelName(*model) << ")\n"
      << "Vendor: " << Text(info->VendorName()) << "\n"
      << "Family: " << Text(info->FamilyName()) << "\n"
      << "Icon: " << Text(info->PathToIcon()) << "\n"
      << "Utility: " << Text(info->UtilityName()) << " (signature "
      << Text(info->UtilitySignature()) << ")\n"
      << "Code name: " << Text(info->ModelCodeName()) << "\n"
      << "Id: " << Text(info->ModelId()) << "\n";
  bool any = false;
  if (auto top = tree->AllInfos()) {
    for (const auto& deviceClass : *top) {
      const PlistValue::Dictionary* properties = deviceClass->Properties();
      const PlistValue* name = properties ? properties->Find(kDMName) : nullptr;
      if (deviceClass->Name() != kDMDeviceClassKey || !name || !name->AsString()) continue;
      if (!any) out << "Functional interfaces:\n";
      any = true;
      const auto interfaces = info->AvailableFunctionalInterfacesForServiceName(*name->AsString());
      out << "  " << *name->AsString() << ": " << Joined(interfaces) << "\n";
      for (const std::string& interface : interfaces.value_or(std::vector<std::string>())) {
        out << "    " << interface << " services: "
            << Joined(info->AvailableProtocolsForFunctionalInterface(interface)) << "\n";
      }
    }
  }
  if (!any) out << "Functional interfaces: (none)\n";
  return 0;
}

}  // namespace orv::dminfo
