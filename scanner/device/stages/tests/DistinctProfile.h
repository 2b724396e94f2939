#pragma once
// A scanner profile whose every value differs, written from the sections
// the scan attributes load (their names, value counts and ranges): each
// integer is the next of one counter (from 10), each real the next of
// another (n / 64 + 1 / 128, never whole, exact in 16.16), so a value read
// from the wrong section or the wrong place of one answers something else.
// Flags are 0 or 1, chosen so that neighbouring flags differ; list counts
// differ from list to list. The text has CR LF line ends (the RCF block
// needs them).
//
//   const orv_stages_test::DistinctProfile profile(99);
//   profile.Text();                 // the whole text
//   profile.Value("DEFAULTS", 5);   // the highlight written

#include <cstddef>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace orv_stages_test {

class DistinctProfile {
 public:
  explicit DistinctProfile(double version) : fVersion(version) {
    // Matrices first: their range is the narrowest (-5 to 5) the reals
    // meet.
    for (const char* name : {"SLIDE", "KODACHROME_SLIDE", "T5R_SLIDE", "T5R_KODACHROME_SLIDE", "FB",
                             "T5R_FB", "ADF", "POST", "T5R_POST", "FB_MAXPIX", "ADF_MAXPIX"}) {
      Reals(name, 9);
    }
    for (const char* name :
         {"SLIDELOG", "KODACHROME_SLIDELOG", "T5R_SLIDELOG", "T5R_KODACHROME_SLIDELOG", "FBLOG",
          "T5R_FBLOG", "NEGATIVE_OECF_COEFFS", "T5R_NEGATIVE_OECF_COEFFS"}) {
      Reals(name, 6);
    }
    Reals("NEG6X3", 18);
    Reals("T5R_NEG3x6", 18);
    Reals("GRAY", 6);
    // Colour coefficients: offsets, slopes, gammas (and the negatives'
    // density step). The flatbed and slide records come from their fixed
    // algorithm's sections, the others from the plain ones.
    Reals("NEGCOEFFS", 10);
    Reals("T5R_NEGCOEFFS", 10);
    Reals("SLIDECOEFFS_FIX", 9);
    Reals("T5R_SLIDECOEFFS", 9);
    Reals("KODACHROME_SLIDECOEFFS", 9);
    Reals("T5R_KODACHROME_SLIDECOEFFS", 9);
    Reals("T5R_FBCOEFFS", 9);
    Reals("ADFCOEFFS", 9);
    Reals("FBCOEFFS_2_FIX", 9);
    Reals("FBCOEFFS_MAXPIX", 6);  // offsets and gammas
    // Sharpening: five strengths, smoothing minimum and limit (integers
    // within -100 to 100, so first), the flatbed records' flag last.
    Section("SHARP_SMOOTH", {Int(), Int(), Int(), Int(), Int(), Int(), Int(), 1});
    Section("SLIDE_SHARP_SMOOTH", Ints(7));
    Section("NEG_SHARP_SMOOTH", Ints(7));
    Section("SHARP_SMOOTH_MAXPIX", {Int(), Int(), Int(), Int(), Int(), Int(), Int(), 0});
    // The bisel records: smooth and sharp flags, fourteen reals, the
    // flatbed's skip flag.
    Section("SHARP_SMOOTH_2", Bisel(1, 0, {1}));
    Section("SLIDE_SHARP_SMOOTH_2", Bisel(0, 1, {}));
    Section("NEG_SHARP_SMOOTH_2", Bisel(1, 1, {}));
    Section("DARK_VALUES_2", Ints(13));
    // Resolutions, negatives, mirror, grey channel, highlight, ADF shadow,
    // gamma, colour, lid colours.
    Section("DEFAULTS", {Int(), Int(), 1, 1, Int(), Int(), Int(), 0, 1, Int(), Int()});
    Section("ENHANCED_DEFAULTS", {1, Int(), Int(), Int(), Int(), Real(), Real()});
    Section("SOFTEN_CENTER", Ints(5));
    // Selections {top, left, bottom, right}: increasing, so never empty.
    Section("SLIDE_DEFAULT_SELECTION", Ints(4));
    Section("NEG_DEFAULT_SELECTION", Ints(4));
    // Dark values, print, slide, negative: four reals and the flare each.
    std::vector<double> dark;
    for (int kind = 0; kind < 3; ++kind) {
      for (int i = 0; i < 4; ++i) dark.push_back(Real());
      dark.push_back(Int());
    }
    Section("DARK_VALUES_FIX", dark);
    // Lists: a count, then its entries.
    List("EXCLUSION_AREAS", 2, 5, false);
    List("FB_DESTREAK", 1, 5, false);
    List("SLIDE_DESTREAK", 2, 5, false);
    List("NEG_DESTREAK", 3, 5, false);
    List("FB_DUSTNSCRATCH", 2, 4, false);
    List("SLIDE_DUSTNSCRATCH", 3, 4, false);
    List("NEG_DUSTNSCRATCH", 1, 4, false);
    List("LARGEFORMAT_DUSTNSCRATCH", 4, 4, false);
    List("HW_SLIDE_DUSTNSCRATCH", 2, 4, true);
    List("HW_NEG_DUSTNSCRATCH", 3, 4, true);
    List("HW_LARGEFORMAT_DUSTNSCRATCH", 1, 4, true);
  }

  // The values written for `name` (none: empty).
  const std::vector<double>& Values(const std::string& name) const {
    static const std::vector<double> none;
    const auto it = fValues.find(name);
    return it != fValues.end() ? it->second : none;
  }
  double Value(const std::string& name, std::size_t i) const { return Values(name).at(i); }
  // The configuration block's text.
  static std::string Rcf() { return "[finding]\r\nthreshold=17\r\nmargin=4\r\n"; }

  std::string Text() const {
    std::string text = "// Every value differs\r\nVERSION\r\n" + Number(fVersion) + "\r\n";
    for (const auto& [name, values] : fOrder) {
      text += name + "\r\n";
      for (double v : values) text += Number(v) + " ";
      text += "\r\n";
    }
    return text + "RCF\r\n" + Rcf() + "/RCF\r\nEND\r\n";
  }

 private:
  static std::string Number(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.10g", v);
    return text;
  }
  double Int() { return fInt++; }
  double Real() { return (fReal++) / 64.0 + 1.0 / 128.0; }
  std::vector<double> Ints(int n) {
    std::vector<double> v;
    for (int i = 0; i < n; ++i) v.push_back(Int());
    return v;
  }
  void Reals(const char* name, int n) {
    std::vector<double> v;
    for (int i = 0; i < n; ++i) v.push_back(Real());
    Section(name, v);
  }
  std::vector<double> Bisel(int smooth, int sharp, std::vector<double> skip) {
    std::vector<double> v = {double(smooth), double(sharp)};
    for (int i = 0; i < 14; ++i) v.push_back(Real());
    v.insert(v.end(), skip.begin(), skip.end());
    return v;
  }
  // `count` entries of `per` values; infrared entries end in two reals.
  void List(const char* name, int count, int per, bool infrared) {
    std::vector<double> v = {double(count)};
    for (int e = 0; e < count; ++e) {
      for (int i = 0; i < per; ++i) v.push_back(infrared && i >= 2 ? Real() : Int());
    }
    Section(name, v);
  }
  void Section(const std::string& name, std::vector<double> values) {
    fValues[name] = values;
    fOrder.emplace_back(name, std::move(values));
  }

  double fVersion;
  int fInt = 10;
  int fReal = 0;
  std::map<std::string, std::vector<double>> fValues;
  std::vector<std::pair<std::string, std::vector<double>>> fOrder;
};

}  // namespace orv_stages_test
