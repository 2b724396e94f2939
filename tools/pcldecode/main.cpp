// orv-pcldecode: decodes the rows of a stream of compressed rows.
//
//   orv-pcldecode --method 9|2|tamsel --width BYTES [--white-seed] [FILE]
//
// (The listing of a whole stream, --list and --encode: ListMain.cpp; page
// images, --png: PNGMain.cpp; statistics and halftoned planes, --stats and
// --planes: StatsMain.cpp.)
//
// The stream (FILE or standard input) is a sequence of rows, each a 4-byte
// big-endian length followed by that many bytes of compressed row.  The
// decoded rows, each BYTES long, go to standard output.  For method 9 and
// Tamsel each decoded row is the seed of the next; the first seed is zero
// bytes, or white (0xFF bytes) with --white-seed.  Exit status: 0 when every
// row decoded, 1 on a bad stream (the reason on standard error), 2 on a
// usage error.

#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "tools/pcldecode/PCLRowDecoders.h"
#include "tools/pcldecode/ToolInput.h"

namespace {

constexpr const char* kUsage =
    "usage: orv-pcldecode --method 9|2|tamsel --width BYTES [--white-seed] [FILE]\n"
    "       (also --list, --encode, --png, --planes, --stats: see the README)\n";

}  // namespace

int ListMain(int argc, char** argv);   // ListMain.cpp
int PNGMain(int argc, char** argv);    // PNGMain.cpp
int StatsMain(int argc, char** argv);  // StatsMain.cpp

int main(int argc, char** argv) {
  if (argc > 1 && (std::string(argv[1]) == "--list" || std::string(argv[1]) == "--encode")) {
    return ListMain(argc, argv);
  }
  if (argc > 1 && std::string(argv[1]) == "--png") {
    return PNGMain(argc, argv);
  }
  if (argc > 1 && (std::string(argv[1]) == "--stats" || std::string(argv[1]) == "--planes")) {
    return StatsMain(argc, argv);
  }
  std::string method;
  std::size_t width = 0;
  bool whiteSeed = false;
  orv::tools::Arguments arguments("--");
  arguments.Text("--method", method)
      .Value("--width", pcldecode::Count("--width", width))
      .Flag("--white-seed", whiteSeed);
  std::optional<std::string> path;
  const std::string wrong = pcldecode::ParseMode(arguments, argc, argv, 1, path);
  if (!wrong.empty()) return pcldecode::Refuse(kUsage, wrong);
  if (method != "9" && method != "2" && method != "tamsel") {
    return pcldecode::Refuse(kUsage, "--method is 9, 2 or tamsel");
  }
  if (width == 0) return pcldecode::Refuse(kUsage, "--width is needed");
  if (method == "tamsel" && width % 3 != 0) {
    return pcldecode::Refuse(kUsage, "--width of Tamsel rows is a multiple of 3");
  }
  const std::optional<std::string> input = pcldecode::ReadInput(path);
  if (!input) return 1;
  const auto* stream = reinterpret_cast<const std::uint8_t*>(input->data());
  std::size_t const size = input->size();
  std::vector<std::uint8_t> seed(width, whiteSeed ? 0xFF : 0x00);
  std::vector<std::uint8_t> row(width);
  std::size_t pos = 0;
  std::size_t rowNumber = 0;
  try {
    while (pos < size) {
      if (size - pos < 4) {
        throw pcldecode::DecodeError("the stream ends inside a row length");
      }
      std::size_t const length = std::size_t{stream[pos]} << 24 |
                                 std::size_t{stream[pos + 1]} << 16 |
                                 std::size_t{stream[pos + 2]} << 8 | stream[pos + 3];
      pos += 4;
      if (size - pos < length) {
        throw pcldecode::DecodeError("the stream ends inside a row");
      }
      const std::uint8_t* data = stream + pos;
      if (method == "9") {
        row = seed;
        pcldecode::DecodeMode9(data, length, row);
        seed = row;
      } else if (method == "2") {
        pcldecode::DecodeMode2(data, length, row);
      } else {
        pcldecode::DecodeTamsel(data, length, seed, row);
        seed = row;
      }
      std::cout.write(reinterpret_cast<const char*>(row.data()),
                      static_cast<std::streamsize>(row.size()));
      pos += length;
      ++rowNumber;
    }
  } catch (const pcldecode::DecodeError& error) {
    return pcldecode::Fail("row " + std::to_string(rowNumber) + ": " + error.what());
  }
  return pcldecode::Finish(0);
}
