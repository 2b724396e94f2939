// The image converter loaded from the built-in plug-ins folder: a raw scan
// file becomes a TIFF file and a one-page PDF.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>

#include "platform/cf/CFHolder.h"
#include "platform/cf/CFURL.h"
#include "scanner/services/PlugInLoaders.h"
#include "tests/support/TempFolder.h"

namespace {

void Put16(std::string& out, std::uint16_t v) {
  out += char(v & 0xFF);
  out += char(v >> 8);
}
void Put32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xFF);
}

CFURLRef Url(const std::string& path) {
  return CFURLCreateFromFileSystemRepresentation(
      nullptr, reinterpret_cast<const UInt8*>(path.c_str()), CFIndex(path.size()), false);
}

std::string Head(const std::string& path, std::size_t n) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes(n, '\0');
  in.read(bytes.data(), std::streamsize(n));
  bytes.resize(std::size_t(in.gcount()));
  return bytes;
}

TEST(ConverterLoaderTest, ARawFileBecomesATiffAndAPdf) {
  orv_test::TempFolder folder("orv-convert");
  // 4 x 2 RGB, 8 bits, 300 dpi, rows padded to 12 bytes.
  std::string raw;
  Put16(raw, 20);
  Put16(raw, 1);
  Put16(raw, 3);
  Put16(raw, 8);
  Put32(raw, 300);
  Put32(raw, 4);
  Put32(raw, 2);
  raw += std::string(24, '\x80');
  const std::string source = folder.Write("RawFile.raw", raw);
  COrvImageConversion tiff(0x54494646);  // 'TIFF'
  ASSERT_TRUE(tiff.Loaded());
  const orv::cf::CFHolder<CFURLRef> from(Url(source));
  const orv::cf::CFHolder<CFURLRef> to(Url(folder.PathOf("scan.tif")));
  EXPECT_EQ(tiff.SetCompression(80), 0);
  EXPECT_EQ(tiff.ConvertFileToFile(from.get(), to.get()), 0);
  EXPECT_EQ(Head(folder.PathOf("scan.tif"), 4), std::string("II*\0", 4));
  const orv::cf::CFHolder<CFURLRef> pdf(Url(folder.PathOf("scan.pdf")));
  const void* sources[] = {from.get()};
  const orv::cf::CFHolder<CFArrayRef> pages(
      CFArrayCreate(nullptr, sources, 1, &kCFTypeArrayCallBacks));
  EXPECT_EQ(tiff.ConvertFileToSinglePDF(pages.get(), pdf.get()), 0);
  EXPECT_EQ(Head(folder.PathOf("scan.pdf"), 5), "%PDF-");
  // A file that is not raw: the plug-in's own answer comes back.
  const std::string text = folder.Write("text.raw", "not a raw file at all");
  const orv::cf::CFHolder<CFURLRef> bad(Url(text));
  EXPECT_EQ(tiff.ConvertFileToFile(bad.get(), to.get()), kOrvConvertNotRawFile);
}

}  // namespace
