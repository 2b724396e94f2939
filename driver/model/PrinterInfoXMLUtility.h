#pragma once
// Finding a printer model in the model attribute tree.
//
// A model name (as a queue's PPD, a base PPD or a command-server request
// names it) leads to the element name of its root node below
// "printer-info", in this order:
//   1. the printers-information cache of the cache defaults store
//      ("com.orv.print.defaults.OrvPrintersInfoCache": model ->
//      {"OrvPrinterRoot", "OrvPrinterFileName"}), when its root names a node
//      that the tree holds (an entry naming a node the tree lacks is stale
//      and ignored);
//   2. the model nodes in document order, the first that matches wins:
//      an "MDL" value of one of its PBM-info sections equal to the name,
//      else its element name with "_" read as blanks, else its element name.
// Comparisons are exact and case-sensitive.

#include "platform/cf/CFArray.h"
#include "platform/orvutils/ADictionary.h"
#include "platform/orvutils/AOrvString.h"
#include "platform/orvutils/attributes/AAttribute.h"
#include "platform/orvutils/attributes/IAttributeMgr.h"

// The allocator of the model code's Core Foundation containers: the default.
CFAllocatorRef GetCFAllocator();

class PrinterInfoXMLUtility {
 public:
  static constexpr const char* kPBMInfoMDLAttr = "MDL";
  static constexpr const char* kPBMInfoDefaultAttr = "Default";

  // The element name of the model's root node; empty when none is found.
  static void GetPrinterRootTagName(const com_orv_cups_tessel1_util_1_0::IAttributeMgr& mgr,
                                    const com_orv_cups_tessel1_util_1_0::AOrvString& model,
                                    com_orv_cups_tessel1_util_1_0::AOrvString& out);
  // The "OrvPrinterFileName" of the model's cache entry; empty on any error.
  static void GetPrinterXMLFileName(const com_orv_cups_tessel1_util_1_0::AOrvString& model,
                                    com_orv_cups_tessel1_util_1_0::AOrvString& out);
  // The node's element name with every "_" replaced by a blank.
  static com_orv_cups_tessel1_util_1_0::AOrvString MakeDefaultModelName(
      const com_orv_cups_tessel1_util_1_0::AAttribute& node);
  // The child `child` of the PBM-info section `section`, else of the
  // "Default" section; null when neither has it.
  static const com_orv_cups_tessel1_util_1_0::AAttribute* GetPBMInfoAttribute(
      const com_orv_cups_tessel1_util_1_0::AAttribute& pbmInfo,
      const com_orv_cups_tessel1_util_1_0::AOrvString& section,
      const com_orv_cups_tessel1_util_1_0::AOrvString& child);
  // A new mutable array with the standard callbacks (the caller releases
  // it); failure throws AOrvInternalException
  // "Failed to create the cfArrayOfPrinters array.".
  static CFMutableArrayRef CreateMutableArray(unsigned long capacity);
};

// The model's entry of the printers-information cache.  An empty store
// throws AOrvNotFoundException "WARNING! Unable to get data from defaults
// storage. It is empty."; a missing entry throws the dictionary's error.
void GetModelInfo(const com_orv_cups_tessel1_util_1_0::AOrvString& model,
                  com_orv_cups_tessel1_util_1_0::ADictionary& out);
