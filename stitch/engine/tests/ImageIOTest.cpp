// The host interfaces' default bodies and the in-memory reader.
#include "stitch/engine/EngineTypes.h"
#include "stitch/engine/ImageBuffer.h"
#include "stitch/engine/ImageIOMxN.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <vector>

namespace orv::stitch {
namespace {

TEST(ImageIOMxN, ReadsFramesByIndex) {
  std::vector<unsigned char> f0(4 * 3 * 3, 10), f1(8 * 2 * 3, 20), f2(5 * 5 * 3, 30);
  CImageIOMxN io(3, 4, 8);
  ASSERT_EQ(io.setImageBuffer(f0.data(), 4, 3, 0), 0);
  ASSERT_EQ(io.setImageBuffer(f1.data(), 8, 2, 1), 0);
  ASSERT_EQ(io.setImageBuffer(f2.data(), 5, 5, 2), 0);
  EXPECT_EQ(io.setImageBuffer(f2.data(), 5, 5, 3), -1);
  EXPECT_EQ(io.setImageBuffer(f2.data(), 5, 5, -1), -1);

  io.setFileName("0");
  ASSERT_EQ(io.readImage(), 0);
  std::uint32_t size = 0;
  EXPECT_EQ(io.getData(&size), f0.data());  // lent, not copied
  EXPECT_EQ(size, 4u * 3 * 3);
  EXPECT_EQ(io.getWidth(), 4);
  EXPECT_EQ(io.getHeight(), 3);
  EXPECT_EQ(io.getColorPlanes(), 3);
  EXPECT_EQ(io.getBitsPerPixel(), 24);
  EXPECT_EQ(io.getDataFormat(), 4);

  io.setFileName("2");
  ASSERT_EQ(io.readImage(), 0);
  EXPECT_EQ(io.getData(&size), f2.data());

  for (const char* name : {"3", "-1", "x", "", "1x"}) {
    io.setFileName(name);
    EXPECT_EQ(io.readImage(), -1) << name;
  }
  EXPECT_EQ(io.writeImage(), -1);

  // A copy serves the same frames.
  std::unique_ptr<iImageIO> copy(io.CreateImageIO());
  copy->setFileName("1");
  ASSERT_EQ(copy->readImage(), 0);
  EXPECT_EQ(copy->getData(&size), f1.data());
  EXPECT_EQ(copy->getWidth(), 8);
}

TEST(ImageIOMxN, PaddedFormatsSizeTheirRows) {
  // Format 3: rows of 5 x 3 = 15 bytes padded to 16; 16-bit format 13: 15
  // samples padded to 16 samples.
  std::vector<unsigned char> f(16 * 2);
  CImageIOMxN io8(1, 3, 8);
  io8.setImageBuffer(f.data(), 5, 2, 0);
  io8.setFileName("0");
  ASSERT_EQ(io8.readImage(), 0);
  std::uint32_t size = 0;
  io8.getData(&size);
  EXPECT_EQ(size, 32u);
  CImageIOMxN io16(1, 13, 16);
  io16.setImageBuffer(f.data(), 5, 2, 0);
  io16.setFileName("0");
  ASSERT_EQ(io16.readImage(), 0);
  io16.getData(&size);
  EXPECT_EQ(size, 64u);
  EXPECT_EQ(io16.getBitsPerPixel(), 48);
}

TEST(ImageIOMxN, PlanesByFormat) {
  struct Row {
    int format, planes;
  } rows[] = {{1, 1}, {2, 1}, {11, 1}, {3, 3},  {4, 3},  {7, 3}, {13, 3},
              {0, 0}, {5, 0}, {6, 0},  {12, 0}, {14, 0}, {99, 0}};
  for (const Row& r : rows) {
    CImageIOMxN io(2, r.format, 8);
    EXPECT_EQ(io.planes(), r.planes) << r.format;
    std::vector<unsigned char> f(8);
    io.setImageBuffer(f.data(), 2, 2, 0);
    io.setFileName("0");
    ASSERT_EQ(io.readImage(), 0);
    EXPECT_EQ(io.getBitsPerPixel(), 8 * r.planes) << r.format;
  }
  // No table: every frame is refused.
  CImageIOMxN none(0, 3, 8);
  EXPECT_EQ(none.setImageBuffer(nullptr, 1, 1, 0), -1);
  none.setFileName("0");
  EXPECT_EQ(none.readImage(), -1);
}

TEST(ImageIO, SetDataCopiesOrLends) {
  CImageIOMxN io(1, 3, 8);
  EXPECT_EQ(io.getTime(), -1.0);
  EXPECT_EQ(io.getNumberOfFrames(), 1);
  unsigned char pixels[6] = {1, 2, 3, 4, 5, 6};
  std::uint32_t size = 0;
  io.setData(pixels, 6, 1);
  auto* copy = static_cast<unsigned char*>(io.getData(&size));
  ASSERT_NE(copy, pixels);
  EXPECT_EQ(size, 6u);
  EXPECT_EQ(copy[5], 6);
  io.setData(nullptr, 99, 1);  // null pixels: nothing changes
  EXPECT_EQ(io.getData(&size), copy);
  EXPECT_EQ(size, 6u);
  io.setData(pixels, 6, 0);  // the borrowed block; the copy is gone
  EXPECT_EQ(io.getData(&size), pixels);
  io.Dispose();  // frees nothing borrowed
  EXPECT_EQ(io.getData(&size), pixels);
  EXPECT_EQ(pixels[0], 1);
  io.setFileName(std::string(400, 'a').c_str());
  EXPECT_EQ(std::string(io.getFileName()).size(), 259u);
  io.InitParams();
  EXPECT_EQ(io.getData(&size), nullptr);
  EXPECT_EQ(size, 0u);
  EXPECT_STREQ(io.getFileName(), "");
}

TEST(ImageBuffer, GetBufferRefusesEmptyAndOverflowingBlocks) {
  iImageBuffer buffers;
  EXPECT_EQ(buffers.GetBuffer(0, 10, 3), nullptr);
  EXPECT_EQ(buffers.GetBuffer(10, 0, 3), nullptr);
  EXPECT_EQ(buffers.GetBuffer(10, 10, 0), nullptr);
  EXPECT_EQ(buffers.GetBuffer(-4, 10, 3), nullptr);
  EXPECT_EQ(iImageBuffer::BlockBytes(INT_MAX, INT_MAX, INT_MAX), 0u);          // 2^93 does not fit
  EXPECT_EQ(iImageBuffer::BlockBytes(70000, 70000, 6), 70000ull * 70000 * 6);  // past 32 bits
  void* block = buffers.GetBuffer(3, 2, 4);
  ASSERT_NE(block, nullptr);
  buffers.FreeBuffer(block);
  buffers.FreeBuffer(nullptr);
  buffers.mosaic_delete(nullptr);
  EXPECT_EQ(buffers.get_initvalue(3, 8), nullptr);
}

}  // namespace
}  // namespace orv::stitch
