// JPEG through libjpeg-turbo. A warning of the library (premature end of
// data, a corrupt segment) fails the decode as an error does: no made-up
// rows.

#include "platform/imageio/Codecs.h"

#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace orv::imageio::detail {

namespace {

// libjpeg knows only `pub`, which must stay the first member: OnError casts the jpeg_error_mgr
// pointer back to the whole struct.
struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// libjpeg requires error_exit not to return. The text is formatted before the jump because the
// landing code destroys cinfo and then reads only `message`.
void OnError(j_common_ptr cinfo) {
  auto* e = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, e->message);
  std::longjmp(e->jump, 1);
}

// Level -1 is a warning about damaged data and is treated as an error; levels 0 and up are trace
// messages and are dropped.
void OnMessage(j_common_ptr cinfo, int level) {
  if (level < 0) OnError(cinfo);
}

// Serves both the compressor and the decompressor, whose structs begin with the same common
// fields. jpeg_std_error fills the whole table, so the two handlers are set after it. Callers run
// this before creating the codec object, which may already raise an error.
ErrorManager* Install(jpeg_common_struct* cinfo, ErrorManager& e) {
  cinfo->err = jpeg_std_error(&e.pub);
  e.pub.error_exit = OnError;
  e.pub.emit_message = OnMessage;
  e.message[0] = '\0';
  return &e;
}

constexpr char kExifId[] = "Exif\0";  // six bytes with the terminator

// APP1 also carries other data, such as XMP, so a segment counts only with the six-byte Exif mark,
// and the first that has it decides. The TIFF block starts after those bytes; a file without one
// gives 0.
int OrientationOf(const jpeg_decompress_struct& cinfo) {
  for (jpeg_saved_marker_ptr m = cinfo.marker_list; m != nullptr; m = m->next) {
    if (m->marker != JPEG_APP0 + 1 || m->data_length < 6 || std::memcmp(m->data, kExifId, 6) != 0)
      continue;
    return ReadTiffOrientation({m->data + 6, m->data_length - 6});
  }
  return 0;
}

// Reads the header; when `out` is given, the pixels too.
bool Decode(Bytes in, ImageProperties& p, RGBImage* out, std::string* why) {
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  cinfo.err = &Install(reinterpret_cast<jpeg_common_struct*>(&cinfo), err)->pub;
  // Declared before setjmp: longjmp runs no destructors, so the buffer has to belong to a scope
  // that the jump does not leave.
  std::vector<std::uint8_t> row;
  if (setjmp(err.jump) != 0) {
    jpeg_destroy_decompress(&cinfo);
    return Fail(why, std::string("JPEG: ") + err.message);
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, in.data, static_cast<unsigned long>(in.size));
  // Must precede jpeg_read_header, which otherwise does not keep APP1; 0xFFFF is enough for a
  // whole segment.
  jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(&cinfo, TRUE);
  if (!CheckSize(cinfo.image_width, cinfo.image_height, "JPEG", why)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  p.pixelWidth = static_cast<int>(cinfo.image_width);
  p.pixelHeight = static_cast<int>(cinfo.image_height);
  p.depth = 8;
  p.hasAlpha = false;
  p.orientation = OrientationOf(cinfo);
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  const bool grey = cinfo.jpeg_color_space == JCS_GRAYSCALE;
  p.colorModel = cmyk ? kColorModelCMYK : grey ? kColorModelGray : kColorModelRGB;
  if (out == nullptr) {
    jpeg_destroy_decompress(&cinfo);
    return true;
  }
  // libjpeg turns YCbCr into RGB and YCCK into CMYK itself, but not CMYK into RGB, so that step is
  // left to the loop below.
  cinfo.out_color_space = cmyk ? JCS_CMYK : grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_start_decompress(&cinfo);
  const int w = static_cast<int>(cinfo.output_width);
  const int h = static_cast<int>(cinfo.output_height);
  const int comps = cinfo.output_components;
  out->width = w;
  out->height = h;
  out->pixels.assign(static_cast<std::size_t>(w) * h * 3, 0);
  row.resize(static_cast<std::size_t>(w) * comps);
  const bool inverted = cinfo.saw_Adobe_marker != 0;
  while (cinfo.output_scanline < cinfo.output_height) {
    std::uint8_t* line = row.data();
    std::uint8_t* dst =
        out->pixels.data() + static_cast<std::size_t>(cinfo.output_scanline) * w * 3;
    jpeg_read_scanlines(&cinfo, &line, 1);
    for (int x = 0; x < w; ++x, dst += 3) {
      if (comps == 1) {
        dst[0] = dst[1] = dst[2] = row[x];
      } else if (comps == 3) {
        std::memcpy(dst, &row[static_cast<std::size_t>(x) * 3], 3);
      } else {
        const std::uint8_t* s = &row[static_cast<std::size_t>(x) * 4];
        // With an Adobe marker the samples are taken as 255 minus the ink, which is already a
        // light level; otherwise they are flipped here. With v = 200 and k = 128, (25600 + 127) /
        // 255 gives 100.
        const unsigned k = inverted ? s[3] : 255u - s[3];
        for (int c = 0; c < 3; ++c) {
          const unsigned v = inverted ? s[c] : 255u - s[c];
          dst[c] = static_cast<std::uint8_t>((v * k + 127u) / 255u);
        }
      }
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

}  // namespace

bool JpegProperties(Bytes in, ImageProperties& p, std::string* why) {
  return Decode(in, p, nullptr, why);
}

bool JpegDecode(Bytes in, RGBImage& out, std::string* why) {
  ImageProperties p;
  return Decode(in, p, &out, why);
}

bool JpegEncode(const RGBView& in, const DestinationProperties& p, std::vector<std::uint8_t>& out,
                std::string* why) {
  if (!CheckSize(in.width, in.height, "JPEG", why)) return false;
  jpeg_compress_struct cinfo;
  ErrorManager err;
  cinfo.err = &Install(reinterpret_cast<jpeg_common_struct*>(&cinfo), err)->pub;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  std::vector<std::uint8_t> exif;
  if (setjmp(err.jump) != 0) {
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return Fail(why, std::string("JPEG: ") + err.message);
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(in.width);
  cinfo.image_height = static_cast<JDIMENSION>(in.height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  // The defaults depend on the input colour space, so that is set before this call, and quality
  // and sampling are overridden after it. TRUE in jpeg_set_quality keeps the quantizer entries
  // within 8 bits, as baseline needs.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, JpegQuality(p.compressionFactor), TRUE);
  for (int c = 0; c < 3; ++c)
    cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
  jpeg_start_compress(&cinfo, TRUE);
  // libjpeg takes extra markers only between jpeg_start_compress and the first scanline. An
  // orientation outside 1..8 writes no EXIF at all.
  if (p.orientation >= 1 && p.orientation <= 8) {
    const std::vector<std::uint8_t> tiff = MakeOrientationTiff(p.orientation);
    exif.assign(kExifId, kExifId + 6);
    exif.insert(exif.end(), tiff.begin(), tiff.end());
    jpeg_write_marker(&cinfo, JPEG_APP0 + 1, exif.data(), static_cast<unsigned>(exif.size()));
  }
  while (cinfo.next_scanline < cinfo.image_height) {
    auto* line = const_cast<JSAMPROW>(in.pixels + in.bytesPerRow * cinfo.next_scanline);
    jpeg_write_scanlines(&cinfo, &line, 1);
  }
  // Finishing flushes the last bytes and settles `buffer` and `size`, so the copy comes after it,
  // and a failure before it leaves `out` untouched. The buffer from jpeg_mem_dest is the caller's
  // to free; destroying cinfo does not release it.
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  out.assign(buffer, buffer + size);
  std::free(buffer);
  return true;
}

}  // namespace orv::imageio::detail
