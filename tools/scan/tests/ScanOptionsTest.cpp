// orv-scan's command line: each option's values and faults, the format by
// extension, the names of numbered pages.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/scan/ScanOptions.h"

namespace {

using orv::scantool::ParseOptions;
using orv::scantool::ScanOptions;

// Parses whole command lines and reads the fields back. An empty string from ParseOptions means
// the line was accepted, and the fields are looked at only after that. The blocks each use their
// own ScanOptions, so a value seen in one cannot have been left by another line. Together they
// cover the value forms, the defaults of options not given, and the combinations that are legal
// without a preview.
TEST(ScanOptions, EachOptionTakesItsValue) {
  ScanOptions o;
  // The values lean on edge cases: a hexadecimal device number, 100 as the highest JPEG quality
  // taken (the fault table refuses 101), and an extension in capitals. ASSERT rather than EXPECT
  // ends the test here if the line is refused, because the value() calls below throw on an empty
  // optional.
  ASSERT_EQ(ParseOptions({"--device", "0x0401", "--preview", "--select", "30,60,630,960",
                          "--resolution", "150", "--type", "5", "--jpeg-quality", "100", "--pages",
                          "3", "--save", "out/scan.PNG"},
                         &o),
            "");
  EXPECT_EQ(o.device.value(), 0x0401);
  EXPECT_TRUE(o.preview);
  // Must be an ASSERT: the next four lines go through the optional with ->, which is undefined
  // when it is empty.
  ASSERT_TRUE(o.select.has_value());
  // The four numbers are read in the order left, top, right, bottom. The four differ from one
  // another, so any two swapped would show.
  EXPECT_EQ(o.select->left, 30);
  EXPECT_EQ(o.select->top, 60);
  EXPECT_EQ(o.select->right, 630);
  EXPECT_EQ(o.select->bottom, 960);
  EXPECT_EQ(o.resolution.value(), 150);
  EXPECT_EQ(o.type.value(), 5);
  EXPECT_EQ(o.jpegQuality.value(), 100);
  EXPECT_EQ(o.pages, 3);
  EXPECT_EQ(o.save, "out/scan.PNG");
  // The capital .PNG has to give the same file type, 8, as the lower-case a.png in the extension
  // test below.
  EXPECT_EQ(o.format.fileType, 8);

  // The same device number in decimal: 0x0401 is 4 * 256 + 1 = 1025, so both notations must lead
  // to one value.
  ScanOptions decimal;
  ASSERT_EQ(ParseOptions({"--device", "1025", "--preview"}, &decimal), "");
  EXPECT_EQ(decimal.device.value(), 1025);
  // Options not given stay empty rather than taking a number, so a caller can tell "not asked for"
  // from any real value. The page count is the exception here, with a plain default of 1.
  EXPECT_FALSE(decimal.resolution.has_value());
  EXPECT_FALSE(decimal.jpegQuality.has_value());
  EXPECT_EQ(decimal.pages, 1);
  EXPECT_TRUE(decimal.save.empty());

  // Neither --preview nor --save is given: --ocr or --save-profile is enough to make a line worth
  // running. 16 is also the lowest OCR format the tests see taken, since 15 is refused in the
  // fault table.
  ScanOptions handOff;
  ASSERT_EQ(ParseOptions({"--ocr", "t.htm", "--ocr-format", "16", "--ocr-language", "6",
                          "--profile", "Film", "--save-profile", "Mine"},
                         &handOff),
            "");
  EXPECT_EQ(handOff.ocr, "t.htm");
  EXPECT_EQ(handOff.ocrFormat, 16);
  EXPECT_EQ(handOff.ocrLanguage, 6);
  EXPECT_EQ(handOff.profile, "Film");
  EXPECT_EQ(handOff.saveProfile, "Mine");
  EXPECT_FALSE(handOff.mail);
  // Two pages may be mailed because the save is a .pdf; the same line with s.tif is a fault in the
  // table below.
  ScanOptions mail;
  ASSERT_EQ(ParseOptions({"--mail", "--pages", "2", "--save", "s.pdf"}, &mail), "");
  EXPECT_TRUE(mail.mail);
  // These are the defaults, as --ocr was not given. 17 is also the value in the fault row that
  // gives --ocr-format without --ocr, so that fault has to come from the option being present, not
  // from its value differing from the default.
  EXPECT_EQ(mail.ocrFormat, 17);
  EXPECT_EQ(mail.ocrLanguage, 1);
  EXPECT_FALSE(mail.twain);
  // The settings that find and classify the picture, all on one line to show that they do not
  // exclude each other.
  ScanOptions finding;
  ASSERT_EQ(
      ParseOptions({"--preview", "--auto-crop", "1", "--straighten", "0", "--multi-photo", "1",
                    "--analysis-mode", "2", "--document", "--auto-type", "1", "--photo", "3"},
                   &finding),
      "");
  EXPECT_EQ(finding.autoCrop.value(), 1);
  // An explicit 0 is a choice and must be held as 0. value() would throw if the parser had treated
  // it like an option left out.
  EXPECT_EQ(finding.straighten.value(), 0);
  EXPECT_EQ(finding.multiPhoto.value(), 1);
  EXPECT_EQ(finding.analysisMode.value(), 2);
  EXPECT_TRUE(finding.document);
  EXPECT_EQ(finding.autoType.value(), 1);
  EXPECT_EQ(finding.photo.value(), 3);
  // Looks back at the earlier mail line, which did not name --auto-crop, to show that the field is
  // empty unless the option is given.
  EXPECT_FALSE(mail.autoCrop.has_value());
  // --twain stands as an action of its own: it needs no preview, save or OCR, and --device is one
  // of the few options allowed beside it.
  ScanOptions twain;
  ASSERT_EQ(ParseOptions({"--device", "0x0411", "--twain"}, &twain), "");
  EXPECT_TRUE(twain.twain);
  EXPECT_EQ(twain.device.value(), 0x0411);
}

// The tone and colour settings, a row each.
TEST(ScanOptions, ToneSettingsTakeTheirValues) {
  // One command line and the test its result must pass. The loop adds --preview, so the rows leave
  // it out.
  struct Row {
    std::vector<std::string> args;
    // A plain function pointer, which a lambda converts to only when it captures nothing. A check
    // can therefore depend on the parsed options alone.
    bool (*check)(const ScanOptions&);
  };
  // Numbers are compared exactly, so "1.8" must parse to the very double that the literal 1.8
  // gives. Several checks also ask that a neighbouring field stayed unset, which catches a value
  // stored in the wrong place: --dust 0 must leave irDust alone, and --highlight must leave shadow
  // alone. Where an option has a range, rows sit on its ends, such as 65535 for --template and 128
  // for --brightness.
  const std::vector<Row> rows = {
      {{"--gamma", "1.8"}, [](const ScanOptions& o) { return o.gamma == 1.8; }},
      {{"--gamma", "2.2"}, [](const ScanOptions& o) { return o.gamma == 2.2; }},
      {{"--mac-gamma"}, [](const ScanOptions& o) { return o.macGamma && !o.gamma; }},
      {{"--saturation", "0"}, [](const ScanOptions& o) { return o.saturation == 0.0; }},
      {{"--invert"}, [](const ScanOptions& o) { return o.invert; }},
      {{"--threshold", "30000"}, [](const ScanOptions& o) { return o.threshold == 30000; }},
      {{"--threshold-preset", "2"}, [](const ScanOptions& o) { return o.thresholdPreset == 2; }},
      {{"--bw-channel", "2"}, [](const ScanOptions& o) { return o.bwChannel == 2; }},
      {{"--clip", "highlight"},
       [](const ScanOptions& o) { return o.highlightClip && !o.shadowClip; }},
      {{"--clip", "shadow"}, [](const ScanOptions& o) { return !o.highlightClip && o.shadowClip; }},
      {{"--clip", "both"}, [](const ScanOptions& o) { return o.highlightClip && o.shadowClip; }},
      {{"--enhanced-color", "0"}, [](const ScanOptions& o) { return o.enhancedColor == 0; }},
      {{"--enhanced-color", "1"}, [](const ScanOptions& o) { return o.enhancedColor == 1; }},
      {{"--deep-pixel"}, [](const ScanOptions& o) { return o.deepPixel; }},
      {{"--sharpen", "0"}, [](const ScanOptions& o) { return o.sharpen == 0; }},
      {{"--sharpen", "4"}, [](const ScanOptions& o) { return o.sharpen == 4; }},
      {{"--auto-sharpen"}, [](const ScanOptions& o) { return o.autoSharpen && !o.sharpen; }},
      {{"--quality-sharpen"}, [](const ScanOptions& o) { return o.qualitySharpen; }},
      {{"--noise-reduction", "0"}, [](const ScanOptions& o) { return o.noiseReduction == 0; }},
      {{"--noise-reduction", "1"}, [](const ScanOptions& o) { return o.noiseReduction == 1; }},
      {{"--adaptive-lighting", "50"},
       [](const ScanOptions& o) { return o.adaptiveLighting == 50; }},
      {{"--adaptive-lighting", "0"}, [](const ScanOptions& o) { return o.adaptiveLighting == 0; }},
      {{"--descreen"}, [](const ScanOptions& o) { return o.descreen; }},
      {{"--dust", "0"}, [](const ScanOptions& o) { return o.dust == 0 && !o.irDust; }},
      {{"--dust", "3"}, [](const ScanOptions& o) { return o.dust == 3; }},
      {{"--ir-dust", "0"}, [](const ScanOptions& o) { return o.irDust == 0 && !o.dust; }},
      {{"--ir-dust", "1"}, [](const ScanOptions& o) { return o.irDust == 1; }},
      {{"--kodachrome"}, [](const ScanOptions& o) { return o.kodachrome && !o.xpaTemplate; }},
      {{"--template", "0"}, [](const ScanOptions& o) { return o.xpaTemplate == 0; }},
      {{"--template", "65535"},
       [](const ScanOptions& o) { return o.xpaTemplate == 65535 && !o.kodachrome; }},
      {{"--xpa"}, [](const ScanOptions& o) { return o.xpa && !o.negative; }},
      {{"--xpa", "--negative"}, [](const ScanOptions& o) { return o.xpa && o.negative; }},
      {{"--probe", "100,120"},
       [](const ScanOptions& o) {
         // The part before the comma comes first in the pair; 100 and 120 differ so that a swap
         // would fail.
         return o.probe == std::pair<std::int32_t, std::int32_t>{100, 120};
       }},
      {{"--auto-exposure", "0"}, [](const ScanOptions& o) { return o.autoExposure == 0; }},
      {{"--auto-exposure", "1"},
       [](const ScanOptions& o) { return o.autoExposure == 1 && !o.autoColor; }},
      {{"--auto-color", "1"},
       [](const ScanOptions& o) { return o.autoColor == 1 && !o.autoExposure; }},
      {{"--faded-color", "1"}, [](const ScanOptions& o) { return o.fadedColor == 1; }},
      {{"--crude-exposure", "1"}, [](const ScanOptions& o) { return o.crudeExposure == 1; }},
      {{"--crude-exposure", "5"}, [](const ScanOptions& o) { return o.crudeExposure == 5; }},
      {{"--highlight", "-100"},
       [](const ScanOptions& o) { return o.highlight == -100 && !o.shadow; }},
      {{"--shadow", "100"}, [](const ScanOptions& o) { return o.shadow == 100 && !o.midtone; }},
      {{"--midtone", "-7"}, [](const ScanOptions& o) { return o.midtone == -7 && !o.highlight; }},
      {{"--hue", "0.25,-1"},
       [](const ScanOptions& o) {
         // A minus sign is allowed after the comma, and -1 is still in range, while the fault
         // table refuses 1.01 and -1.5.
         return o.hue == std::pair<double, double>{0.25, -1.0};
       }},
      {{"--hue", "0,0"},
       [](const ScanOptions& o) {
         // Zero in both parts is a legal value, not a fault.
         return o.hue == std::pair<double, double>{0.0, 0.0};
       }},
      {{"--brightness", "128"},
       [](const ScanOptions& o) { return o.brightness == 128 && !o.contrast; }},
      {{"--contrast", "-127"},
       [](const ScanOptions& o) { return o.contrast == -127 && !o.brightness; }},
  };
  for (const Row& row : rows) {
    // A copy, because the row is const and --preview has to be appended. Without it a line such as
    // --gamma 1.8 would be refused with "nothing to do".
    std::vector<std::string> args = row.args;
    args.push_back("--preview");
    // Made anew for each row, so the checks for unset neighbours are not upset by the row before.
    ScanOptions o;
    ASSERT_EQ(ParseOptions(args, &o), "") << args.front();
    // args[1] exists even for a row of one word, since --preview was added: --invert is labelled
    // "--invert --preview", and --gamma 1.8 is labelled with its value.
    EXPECT_TRUE(row.check(o)) << args.front() << " " << args[1];
  }
  // The tone settings are the other group allowed beside --twain, again with no --preview. The
  // zeros count as given settings here too and must not be refused.
  ScanOptions twain;
  EXPECT_EQ(ParseOptions({"--twain", "--gamma", "1", "--auto-exposure", "0", "--auto-color", "0"},
                         &twain),
            "");
  EXPECT_EQ(twain.gamma, 1.0);
  EXPECT_EQ(twain.autoExposure, 0);
  EXPECT_EQ(twain.autoColor, 0);
}

// Checks two promises for each bad line: the returned text names the fault word for word, and the
// caller's options are left as they were. main prints that text through UsageError and stops
// before any preferences folder is made.
TEST(ScanOptions, FaultsAreNamedAndNothingIsTaken) {
  struct Row {
    // May be empty: the first row stands for orv-scan run with no arguments.
    std::vector<std::string> args;
    // The whole message is compared, so a change of wording, or of the extension list in it, has
    // to be made here as well.
    const char* message;
  };
  // Bad values mostly come with --preview, so that the value itself is the fault and not a line
  // with nothing to do. Some rows fix which fault wins: --twain with --probe reports the --twain
  // rule, not the missing --preview. A selection needs left below right and top below bottom, so
  // 100,0,100,200 fails for having no width. The extension must follow a dot in the last path
  // part, so "tif" and "folder.tif/scan" both have none.
  const Row rows[] = {
      {{}, "nothing to do: give --preview, --save, --ocr or --save-profile"},
      {{"--resolution", "300", "--profile", "Film"},
       "nothing to do: give --preview, --save, --ocr or --save-profile"},
      {{"--ocr", "t.txt", "--save", "s.tif"}, "give either --save or --ocr"},
      {{"--preview", "--ocr-format", "17"}, "--ocr-format and --ocr-language need --ocr"},
      {{"--ocr", "t.txt", "--ocr-format", "15"}, "bad value \"15\" for --ocr-format"},
      {{"--ocr", "t.txt", "--ocr-format", "20"}, "bad value \"20\" for --ocr-format"},
      {{"--ocr", "t.txt", "--ocr-language", "x"}, "bad value \"x\" for --ocr-language"},
      {{"--ocr", "t.txt", "--mail"}, "--mail needs --save"},
      {{"--mail", "--pages", "2", "--save", "s.tif"},
       "--mail with several pages needs a .pdf save"},
      {{"--twain", "--preview"},
       "--twain takes no other option but --device and the tone settings"},
      {{"--pages", "2", "--twain"},
       "--twain takes no other option but --device and the tone settings"},
      {{"--preview", "--save-profile", ""}, "bad value \"\" for --save-profile"},
      {{"--preview", "--colour"}, "unknown option \"--colour\""},
      {{"--preview", "--gamma", "0"}, "bad value \"0\" for --gamma"},
      {{"--preview", "--gamma", "2.2x"}, "bad value \"2.2x\" for --gamma"},
      {{"--preview", "--saturation", "2.5"}, "bad value \"2.5\" for --saturation"},
      {{"--preview", "--clip", "middle"}, "bad value \"middle\" for --clip"},
      {{"--preview", "--threshold", "65536"}, "bad value \"65536\" for --threshold"},
      {{"--preview", "--threshold-preset", "0"}, "bad value \"0\" for --threshold-preset"},
      {{"--preview", "--bw-channel", "6"}, "bad value \"6\" for --bw-channel"},
      {{"--preview", "--enhanced-color", "2"}, "bad value \"2\" for --enhanced-color"},
      {{"--preview", "--sharpen", "5"}, "bad value \"5\" for --sharpen"},
      {{"--preview", "--sharpen", "2", "--auto-sharpen"},
       "give either --sharpen or --auto-sharpen"},
      {{"--preview", "--sharpen", "-1"}, "bad value \"-1\" for --sharpen"},
      {{"--preview", "--noise-reduction", "2"}, "bad value \"2\" for --noise-reduction"},
      {{"--preview", "--adaptive-lighting", "101"}, "bad value \"101\" for --adaptive-lighting"},
      {{"--preview", "--dust", "4"}, "bad value \"4\" for --dust"},
      {{"--preview", "--dust", "-1"}, "bad value \"-1\" for --dust"},
      {{"--preview", "--ir-dust", "2"}, "bad value \"2\" for --ir-dust"},
      {{"--preview", "--template", "-1"}, "bad value \"-1\" for --template"},
      {{"--preview", "--template", "65536"}, "bad value \"65536\" for --template"},
      {{"--preview", "--probe", "100"}, "bad value \"100\" for --probe"},
      {{"--preview", "--auto-exposure", "2"}, "bad value \"2\" for --auto-exposure"},
      {{"--preview", "--auto-color", "-1"}, "bad value \"-1\" for --auto-color"},
      {{"--preview", "--faded-color", "2"}, "bad value \"2\" for --faded-color"},
      {{"--preview", "--crude-exposure", "0"}, "bad value \"0\" for --crude-exposure"},
      {{"--preview", "--crude-exposure", "6"}, "bad value \"6\" for --crude-exposure"},
      {{"--preview", "--highlight", "101"}, "bad value \"101\" for --highlight"},
      {{"--preview", "--shadow", "-101"}, "bad value \"-101\" for --shadow"},
      {{"--preview", "--midtone", "1.5"}, "bad value \"1.5\" for --midtone"},
      {{"--preview", "--hue", "0.5"}, "bad value \"0.5\" for --hue"},
      {{"--preview", "--hue", "1.01,0"}, "bad value \"1.01,0\" for --hue"},
      {{"--preview", "--hue", "0,-1.5"}, "bad value \"0,-1.5\" for --hue"},
      {{"--preview", "--hue", "0,x"}, "bad value \"0,x\" for --hue"},
      {{"--preview", "--brightness", "129"}, "bad value \"129\" for --brightness"},
      {{"--preview", "--contrast", "-128"}, "bad value \"-128\" for --contrast"},
      {{"--preview", "--negative"}, "--negative needs --xpa"},
      {{"--save", "s.tif", "--probe", "1,1"}, "--probe needs --preview"},
      {{"--twain", "--probe", "1,1"},
       "--twain takes no other option but --device and the tone settings"},
      {{"--preview", "--save"}, "--save needs a value"},
      {{"--preview", "--device", "0"}, "bad value \"0\" for --device"},
      {{"--preview", "--device", "0x10000"}, "bad value \"0x10000\" for --device"},
      {{"--preview", "--resolution", "0"}, "bad value \"0\" for --resolution"},
      {{"--preview", "--resolution", "300dpi"}, "bad value \"300dpi\" for --resolution"},
      {{"--preview", "--type", "8"}, "bad value \"8\" for --type"},
      {{"--preview", "--type", "-1"}, "bad value \"-1\" for --type"},
      {{"--preview", "--pages", "0"}, "bad value \"0\" for --pages"},
      {{"--preview", "--jpeg-quality", "0"}, "bad value \"0\" for --jpeg-quality"},
      {{"--preview", "--jpeg-quality", "101"}, "bad value \"101\" for --jpeg-quality"},
      {{"--jpeg-quality", "80", "--twain"},
       "--twain takes no other option but --device and the tone settings"},
      {{"--jpeg-quality", "80", "--twain"},
       "--twain takes no other option but --device and the tone settings"},
      {{"--auto-crop", "1", "--twain"},
       "--twain takes no other option but --device and the tone settings"},
      {{"--document", "--twain"},
       "--twain takes no other option but --device and the tone settings"},
      {{"--preview", "--auto-crop", "2"}, "bad value \"2\" for --auto-crop"},
      {{"--preview", "--straighten", "-1"}, "bad value \"-1\" for --straighten"},
      {{"--preview", "--multi-photo", "x"}, "bad value \"x\" for --multi-photo"},
      {{"--preview", "--analysis-mode", "4"}, "bad value \"4\" for --analysis-mode"},
      {{"--preview", "--auto-type", "9"}, "bad value \"9\" for --auto-type"},
      {{"--preview", "--photo", "0"}, "bad value \"0\" for --photo"},
      {{"--photo", "1", "--save", "s.tif"}, "--photo needs --preview"},
      {{"--preview", "--select", "0,0,100"}, "bad value \"0,0,100\" for --select"},
      {{"--preview", "--select", "0,0,100,200,5"}, "bad value \"0,0,100,200,5\" for --select"},
      {{"--preview", "--select", "100,0,100,200"}, "bad value \"100,0,100,200\" for --select"},
      {{"--preview", "--select", "0,200,100,200"}, "bad value \"0,200,100,200\" for --select"},
      {{"--save", "scan.gif"},
       "cannot save \"scan.gif\": the extension is none of .tif, .tiff, .png, .jpg, .jpeg, "
       ".bmp, .raw, .pdf"},
      {{"--save", "tif"},
       "cannot save \"tif\": the extension is none of .tif, .tiff, .png, .jpg, .jpeg, .bmp, "
       ".raw, .pdf"},
      {{"--save", "folder.tif/scan"},
       "cannot save \"folder.tif/scan\": the extension is none of .tif, .tiff, .png, .jpg, "
       ".jpeg, .bmp, .raw, .pdf"},
  };
  for (const Row& row : rows) {
    ScanOptions o;
    // 7 is a marker: it is neither the default of 1 nor a value used in any row. The row with
    // --pages 2 and a .tif mail shows its use, as pages would read 2 if values were stored before
    // the whole line was accepted, or 1 if the options were reset.
    o.pages = 7;
    // The label is the expected message rather than the first argument, because front() on the
    // empty first row would be undefined. EXPECT lets the remaining rows run after a mismatch.
    EXPECT_EQ(ParseOptions(row.args, &o), row.message) << row.message;
    EXPECT_EQ(o.pages, 7) << row.message;
  }
}

// The extension alone decides the format, whatever its case: a.tif and a.TIFF agree. A name
// without a known extension is covered by the fault table through --save.
TEST(ScanOptions, TheFormatFollowsTheExtension) {
  struct Row {
    const char* name;
    int fileType;
    // Needed beside the number because it does not always settle the format: .jpg and .pdf both
    // give 4, and only the pdf flag tells them apart.
    bool pdf, raw;
  };
  const Row rows[] = {{"a.tif", 0, false, false},  {"a.TIFF", 0, false, false},
                      {"a.png", 8, false, false},  {"a.jpg", 4, false, false},
                      {"a.jpeg", 4, false, false}, {"a.bmp", 3, false, false},
                      {"a.raw", 20, false, true},  {"b/a.pdf", 4, true, false}};
  for (const Row& row : rows) {
    const auto format = orv::scantool::FormatOfName(row.name);
    // Ends the test if the name gives no format, since the lines below dereference the result.
    ASSERT_TRUE(format.has_value()) << row.name;
    EXPECT_EQ(format->fileType, row.fileType) << row.name;
    EXPECT_EQ(format->pdf, row.pdf) << row.name;
    EXPECT_EQ(format->raw, row.raw) << row.name;
  }
}

// The arguments are the name, the page counted from 1, and the number of pages. The total matters
// as well as the page: page 1 keeps the plain name when it is the only one, but becomes scan-1
// when three are saved.
TEST(ScanOptions, PagesPastTheFirstAreNumbered) {
  using orv::scantool::PagePath;
  EXPECT_EQ(PagePath("d.x/scan.tif", 1, 1), "d.x/scan.tif");
  // The number goes before the extension of the file name. The dot in the folder d.x is there to
  // catch a search that stops at the first dot and would break the path.
  EXPECT_EQ(PagePath("d.x/scan.tif", 1, 3), "d.x/scan-1.tif");
  EXPECT_EQ(PagePath("d.x/scan.tif", 3, 3), "d.x/scan-3.tif");
}

TEST(ScanOptions, EngineErrorsHaveNames) {
  using orv::scantool::EngineErrorName;
  // EXPECT_STREQ compares the characters; EXPECT_EQ on two C strings would compare their
  // addresses.
  EXPECT_STREQ(EngineErrorName(3), "scanner not found");
  EXPECT_STREQ(EngineErrorName(12), "feeder jammed");
  EXPECT_STREQ(EngineErrorName(27), "feeder empty");
  // A code without a name of its own still gives printable text. A null pointer would fail this
  // comparison.
  EXPECT_STREQ(EngineErrorName(8), "unknown error");
}

}  // namespace
