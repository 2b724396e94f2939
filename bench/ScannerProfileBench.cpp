// Decoding a packed 1 MiB profile-like text from memory, beside zlib's
// uncompress of the same text deflated at level 6 (bytes_per_second of the
// decoded text; goal: a ratio of 0.3 or more). And a model's scan
// attributes built from a 64 KB profile (every section, long lists),
// beside one strtod pass over all its tokens (goal: 20 times or less).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include "platform/carbon/MacMemory.h"
#include "scanner/device/profile/Huff.h"
#include "scanner/device/profile/ScanAttrib.h"
#include "tools/spfpack/SpfEncoder.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Sections of a full profile: names, then rows of matrix values.
const std::string& ProfileText() {
  // Built on the first call and kept, so the packed decode and the zlib reference work on the same
  // bytes.
  static const std::string text = [] {
    std::string t;
    const char* names[] = {"SLIDE",           "FB",         "FBCOEFFS_2",
                           "SHARP_SMOOTH_2",  "DEFAULTS",   "JPEG_QFACTOR_24",
                           "EXCLUSION_AREAS", "DESTREAK_FB"};
    // The size is tested only between sections, so the last one runs past the limit and the resize
    // below cuts it, perhaps in the middle of a number. That does no harm here, as this text is
    // only packed and decoded, not parsed for its values.
    for (unsigned section = 0; t.size() < orv::scandevice::kMaxProfileText; ++section) {
      t += "// section ";
      t += std::to_string(section);
      t += "\r\n";
      t += names[section % 8];
      t += "\r\n";
      for (unsigned row = 0; row < 3; ++row) {
        for (unsigned v = 0; v < 3; ++v) {
          // Spreads the values over 0 to 19999, which the next line maps to -10.0 up to 9.999. For
          // section 0, row 0, v 1 it is 1299709 % 20000 = 19709, so 9.709, written "9.70900"; v 0
          // gives "-10.000". Seven characters keep all three decimals in either case.
          const unsigned x = (section * 7919u + row * 104729u + v * 1299709u) % 20000u;
          t += std::to_string(double(x) / 1000.0 - 10.0).substr(0, 7) + " ";
        }
        t += "\r\n";
      }
    }
    t.resize(orv::scandevice::kMaxProfileText);
    return t;
  }();
  return text;
}

void spf_decode_1MiB(benchmark::State& state) {
  // The line bench.sh prints under the figure.
  state.SetLabel("target ratio 0.3");
  // Packed once, before the loop, so that only decoding is timed.
  const auto packed = orv::spfpack::EncodeProfile(ProfileText());
  for (auto _ : state) {
    // A new decoder and source each round, so setting them up and freeing the decoded text count
    // in the figure too.
    CHuff huff;
    orv::scandevice::MemoryByteSource source(packed->data(), packed->size());
    if (huff.HuffDecode(source) != CHuff::kDone) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(huff.Text());
  }
  // Counts the decoded bytes, not the packed ones. The reference does the same, so the two rates
  // can be divided directly although the packed sizes differ.
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(ProfileText().size()));
}
BENCHMARK(spf_decode_1MiB);

void spf_decode_1MiB_reference(benchmark::State& state) {
  const std::string& text = ProfileText();
  // compressBound gives the worst case for the buffer. compress2 then overwrites deflatedSize with
  // the length it really wrote, and it is that length, not the vector's size, that uncompress
  // needs below.
  uLongf deflatedSize = compressBound(uLong(text.size()));
  std::vector<Bytef> deflated(deflatedSize);
  compress2(deflated.data(), &deflatedSize, reinterpret_cast<const Bytef*>(text.data()),
            uLong(text.size()), 6);
  std::vector<Bytef> out(text.size() + 1);
  for (auto _ : state) {
    // uncompress takes the room in outSize and returns the decoded length in it, so it is set
    // afresh each round.
    uLongf outSize = uLongf(out.size());
    if (uncompress(out.data(), &outSize, deflated.data(), deflatedSize) != Z_OK) {
      state.SkipWithError("uncompress failed");
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}
BENCHMARK(spf_decode_1MiB_reference);

// A full profile of about 64 KB: every fixed section with valid values,
// then the lists, the destreak and dust tables long enough to fill it.
const std::string& AttributeProfile() {
  static const std::string text = [] {
    std::string t = "// bench profile\r\nVERSION\r\n2.0\r\n";
    // Writes a name line and `count` values, six to a line, with the last value always ending its
    // line. Thirteen values from 10 in steps of 10 become rows of 6, 6 and 1, from "10.000" to
    // "130.00", since each value is cut to six characters.
    const auto section = [&t](const char* name, int count, double base, double step) {
      t += name;
      t += "\r\n";
      for (int i = 0; i < count; ++i) {
        t += std::to_string(base + step * i).substr(0, 6);
        t += (i % 6 == 5 || i + 1 == count) ? "\r\n" : " ";
      }
    };
    const char* matrices[] = {"SLIDE",    "KODACHROME_SLIDE", "T5R_SLIDE", "T5R_KODACHROME_SLIDE",
                              "FB",       "T5R_FB",           "ADF",       "POST",
                              "T5R_POST", "FB_MAXPIX",        "ADF_MAXPIX"};
    for (const char* m : matrices) section(m, 9, 0.5, 0.01);
    const char* logs[] = {
        "SLIDELOG", "KODACHROME_SLIDELOG", "T5R_SLIDELOG",         "T5R_KODACHROME_SLIDELOG",
        "FBLOG",    "T5R_FBLOG",           "NEGATIVE_OECF_COEFFS", "T5R_NEGATIVE_OECF_COEFFS"};
    for (const char* m : logs) section(m, 6, 1.5, 0.02);
    section("NEG6X3", 18, -0.2, 0.02);
    section("T5R_NEG3x6", 18, -0.2, 0.02);
    section("NEGCOEFFS", 10, 0.1, 0.1);
    section("T5R_NEGCOEFFS", 10, 0.1, 0.1);
    const char* coeffs[] = {"SLIDECOEFFS",
                            "T5R_SLIDECOEFFS",
                            "KODACHROME_SLIDECOEFFS",
                            "T5R_KODACHROME_SLIDECOEFFS",
                            "T5R_FBCOEFFS",
                            "ADFCOEFFS",
                            "FBCOEFFS_2"};
    for (const char* c : coeffs) section(c, 9, 0.1, 0.1);
    section("FBCOEFFS_MAXPIX", 6, 0.1, 0.1);
    section("SHARP_SMOOTH", 8, 1, 1);
    section("SHARP_SMOOTH_2", 17, 0, 1);
    section("SLIDE_SHARP_SMOOTH", 7, 1, 1);
    section("SLIDE_SHARP_SMOOTH_2", 16, 0, 1);
    section("NEG_SHARP_SMOOTH", 7, 1, 1);
    section("NEG_SHARP_SMOOTH_2", 16, 0, 1);
    section("SHARP_SMOOTH_MAXPIX", 8, 1, 1);
    section("DARK_VALUES_2", 13, 10, 10);
    section("DARK_VALUES_FIX", 15, 1, 1);
    section("DEFAULTS", 11, 100, 10);
    section("ENHANCED_DEFAULTS", 7, 100, 10);
    section("GRAY", 6, 0.1, 0.1);
    section("SLIDE_DEFAULT_SELECTION", 4, 10, 100);
    section("NEG_DEFAULT_SELECTION", 4, 10, 100);
    section("SOFTEN_CENTER", 5, 1, 1);
    // Unlike a section, a list states its number of entries on the line after its name, then gives
    // one row of k whole numbers per entry. Entry 2 with k = 3 is "74 85 96 ".
    const auto list = [&t](const char* name, int entries, int k) {
      t += name;
      t += "\r\n" + std::to_string(entries) + "\r\n";
      for (int e = 0; e < entries; ++e) {
        for (int v = 0; v < k; ++v) t += std::to_string((e * 37 + v * 11) % 5000) + " ";
        t += "\r\n";
      }
    };
    list("EXCLUSION_AREAS", 20, 5);
    list("JPEG_QFACTOR_24", 30, 3);
    list("JPEG_QFACTOR_8", 30, 3);
    list("JPEG_QFACTOR_1", 30, 3);
    list("HW_SLIDE_DUSTNSCRATCH", 40, 4);
    list("HW_NEG_DUSTNSCRATCH", 40, 4);
    list("HW_LARGEFORMAT_DUSTNSCRATCH", 40, 4);
    t += "RCF\r\n[finding]\r\nthreshold=12\r\nmargin=3\r\n/RCF\r\n";
    const char* tables[] = {"FB_DESTREAK",
                            "SLIDE_DESTREAK",
                            "NEG_DESTREAK",
                            "FB_DUSTNSCRATCH",
                            "SLIDE_DUSTNSCRATCH",
                            "NEG_DUSTNSCRATCH",
                            "LARGEFORMAT_DUSTNSCRATCH"};
    // Shares what is left of 64 KB equally among the seven tables. The subtraction is unsigned, so
    // everything appended above must stay below 64 KB in total, or `rest` wraps to a huge number.
    const std::size_t rest = (std::size_t(64) * 1024 - t.size()) / std::size(tables);
    for (const char* table : tables) {
      // The destreak tables have five columns, the dust tables four, like the HW_ lists above.
      const int k = std::strstr(table, "DESTREAK") != nullptr ? 5 : 4;
      std::string rows;
      int entries = 0;
      for (; entries < 1000; ++entries) {
        std::string row;
        for (int v = 0; v < k; ++v) row += std::to_string((entries * 37 + v * 11) % 5000) + " ";
        row += "\r\n";
        // The 8 covers what surrounds the rows: two line ends (4 bytes) and a count of up to four
        // digits. No table can therefore exceed its share. Leaving before ++entries keeps
        // `entries` equal to the rows taken.
        if (std::strlen(table) + 8 + rows.size() + row.size() > rest) break;
        rows += row;
      }
      // The count comes before the rows but is known only after them, which is why they are
      // gathered in a string of their own.
      t += std::string(table) + "\r\n" + std::to_string(entries) + "\r\n" + rows;
    }
    return t;
  }();
  return text;
}

void scan_attrib_64KB(benchmark::State& state) {
  const std::string& text = AttributeProfile();
  const unsigned char model[] = "Bench";
  for (auto _ : state) {
    // Parsing happens inside the timed loop, as does the destruction of the attributes at the end
    // of each round.
    const CScanAttrib attributes(model, "", reinterpret_cast<const unsigned char*>(text.c_str()),
                                 static_cast<unsigned long>(text.size()), std::string());
    unsigned long count = 0;
    _DESTREAK_COEFFS* table = nullptr;
    attributes.GetFlatbedDestreakCoeffs(&count, &table);
    // Guards the figure: a profile whose lists were not taken in would otherwise show up as a fast
    // parse.
    if (count == 0) state.SkipWithError("the profile's lists did not load");
    // The table handed out belongs to the caller, so it is released each round; otherwise memory
    // would grow with the number of iterations.
    DisposePtr(reinterpret_cast<Ptr>(table));
  }
  // The line bench.sh prints under the figure.
  state.SetLabel("target ratio 20 or less (a profile of " + std::to_string(text.size()) +
                 " bytes)");
}
BENCHMARK(scan_attrib_64KB);

void scan_attrib_64KB_reference(benchmark::State& state) {
  const std::string& text = AttributeProfile();
  for (auto _ : state) {
    double sum = 0.0;
    const char* p = text.c_str();
    const char* end = p + text.size();
    while (p < end) {
      char* next = nullptr;
      const double v = std::strtod(p, &next);
      // strtod leaves `next` at `p` when no number starts there, so one character is skipped and
      // the pass always advances. In "NEG6X3" it steps over N, E and G, reads 6, steps over X and
      // reads 3. The string's closing zero stops strtod at the end of the text.
      if (next == p) {
        ++p;
      } else {
        sum += v;
        p = next;
      }
    }
    // Without a use of the sum the compiler could drop the additions.
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(scan_attrib_64KB_reference);

}  // namespace
