#pragma once
// "Tessel1 kextGen CLASS PLIST": rewrites the "IOKitPersonalities"
// dictionary of the property list at PLIST so that the USB printing class
// CLASS claims every model of the driver bundle that declares a USB
// personality ("other-printer-settings IOKitPersonality" below the model:
// each child one property, keyed by its "Key" XML attribute or else its
// name).  Every other key of the file is kept; the file is replaced whole
// (FileReplace.h).  Linux has no kernel extension: only the file changes.

#include "platform/cf/CFDictionary.h"
#include "platform/orvutils/AOrvString.h"
#include "platform/orvutils/attributes/AAttribute.h"

class AKextGenerator {
 public:
  using AOrvString = com_orv_cups_tessel1_util_1_0::AOrvString;

  AKextGenerator(const AOrvString& usbPrintingClass, const AOrvString& plistPath);

  // Loads the models of the running executable's bundle, builds every
  // personality and rewrites the file.  Each model that fails is named on
  // an "ERR <model>: <reason>" line on standard error and left out; the
  // result is the number of such models, at most 254.  No bundle or no
  // XMLData folder, a model tree that does not load, and a file that cannot
  // be read, parsed or written throw (the file is then unchanged).
  int Run();

  // Adds the model's personality to `personalities`; nothing when it has no
  // personality node.  A property without a value throws.
  void ForEachPrinter(const com_orv_cups_tessel1_util_1_0::AAttribute& model,
                      const AOrvString& name, CFMutableDictionaryRef personalities) const;

  // The "kextGen" mode body: argv[2] the class, argv[3] the file.
  static int RunKextGenerator(int argc, const char** argv);

  static constexpr int kMaxFailureCount = 254;

 private:
  AOrvString fUSBPrintingClass;
  AOrvString fPlistPath;
};
