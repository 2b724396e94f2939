#pragma once
// The keywords a base PPD gives the PPD generator and the texts of the
// lines the generator writes that other parts of the driver read back.

namespace PPDGeneratorKeys {

inline constexpr const char kPPDModelNameKey[] = "OrvProductName";
inline constexpr const char kPPDCUPSVersionKey[] = "cupsVersion";
inline constexpr const char kPPDLanguages12Key[] = "cupsLanguages";
inline constexpr const char kPPDLanguageVersionKey[] = "LanguageVersion";
inline constexpr const char kPPDFileVersionKeyOrv[] = "OrvFileVersion";
inline constexpr const char kPPDFileVersionKey[] = "FileVersion";
inline constexpr const char kCupsIPPReasonName[] = "cupsIPPReason";
inline constexpr const char kPPDOrvICCProfileId[] = "OrvICCProfileId";
inline constexpr const char kPPDAutoSetupToolKey[] = "APAutoSetupTool";
inline constexpr const char kPPDManufacturer[] = "Orv";

// Below the installation root.
inline constexpr const char kPPDSystemLocalization[] =
    "/System/Library/Frameworks/ApplicationServices.framework/Frameworks/PrintCore.framework/"
    "Resources";
inline constexpr const char kPPDICCProfilesPath[] = "/Library/Printers/orv/Profiles";
inline constexpr const char kPPDFilterPathTemplate[] =
    "/Library/Printers/orv/cups/%@.driver/Contents/MacOS/%@";

// Relative to the folder of the driver executable.
inline constexpr const char kPPDPDELocalizationPath[] = "../PlugIns/PDE.plugin/Contents/Resources";
inline constexpr const char kPPDPMLocalizationPath[] = "../Resources";
inline constexpr const char kPPDIconRootPath[] = "../Resources/PrinterIcons";
inline constexpr const char kPPDPDEPath[] = "../PlugIns/PDE.plugin";
inline constexpr const char kPPDXMLDataPath[] = "../Resources/XMLData";

// The driver's own filter line: the PDF that pdftopdf prepared (copies,
// page ranges, number-up) goes to the driver's executable.
inline constexpr const char kPPDFilter2Source[] = "application/vnd.cups-pdf";
inline constexpr const char kPPDFilter2Target[] = "application/vnd.cups-orv";
inline constexpr const char kPPDFilter2Cost[] = "0";

inline constexpr const char kEnglish[] = "English";

}  // namespace PPDGeneratorKeys
