#pragma once
// Names read out of the loaded model tree, and short string shaping.
//
// A model node is one child of "printer-info"; its element name is the
// model's code name.  Its discovery node ("pbm-info") has one child per
// connection type ("Default", "USB", ...); an "MDL" child of those lists the
// model names devices report, one text value per child.
//
// Stateless; the name sets are the caller's and may gather many models.

#include <set>

#include "platform/orvutils/AOrvString.h"
#include "platform/orvutils/attributes/AAttribute.h"

class AAttributeMgrUtils {
 public:
  using AOrvString = com_orv_cups_tessel1_util_1_0::AOrvString;
  using AAttribute = com_orv_cups_tessel1_util_1_0::AAttribute;
  using NameSet = std::set<AOrvString>;

  // The node's element name.
  static AOrvString GetPrinterCodeName(const AAttribute& model);
  // Adds the text values of the children of the node's "MDL" child to
  // `names` and returns the number of those children (0 without "MDL"). A
  // child whose value is no text throws AOrvNotReadyException "Invalid type
  // in AAttribVal::GetString"; names added before stay.
  static int GetMDLNames(const AAttribute& connection, NameSet& names);
  // Adds the "MDL" names of every connection type of the model.  When the
  // last "Default" or "USB" child (document order) had none, or there is no
  // such child, also adds the code name with "_" turned into " ".
  static void GetPrinterDiscoveringNames(const AAttribute& model, NameSet& names);
};

// `out` becomes the decimal text of `value`.
void ToString(long value, com_orv_cups_tessel1_util_1_0::AOrvString& out);
// `text` when it already begins with `prefix` (any case) and a blank, else
// prefix + " " + text.
com_orv_cups_tessel1_util_1_0::AOrvString PrefixStringIfNotYet(
    const com_orv_cups_tessel1_util_1_0::AOrvString& text,
    const com_orv_cups_tessel1_util_1_0::AOrvString& prefix);
