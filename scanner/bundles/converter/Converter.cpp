/*
 * Looks up a writer by output type and runs it between checking the source and committing the
 * target. Both conversions hand back the first result other than kOrvConvertOK unchanged, so
 * Commit is reached only when the writer has succeeded. Arguments are checked before a target is
 * created, and a failed check leaves the target untouched.
 */
#include "scanner/bundles/converter/Converter.h"

#include <algorithm>

#include "scanner/bundles/converter/OrvImageConvertor.h"
#include "scanner/bundles/converter/PdfWriter.h"
#include "scanner/bundles/converter/RawFile.h"
#include "scanner/bundles/converter/TargetFile.h"
#include "scanner/bundles/converter/Writers.h"

namespace orv::converter {

namespace {

using Writer = std::int32_t (*)(RawReader&, ByteSink&, int quality);

struct OutputType {
  OSType code;
  Writer write;
};

// WriteJpeg and WriteJp2 match the Writer signature directly; the lambdas drop the quality for
// writers that take none.
const OutputType kOutputTypes[] = {
    {kOrvConvertTypeTIFF, [](RawReader& r, ByteSink& s, int) { return WriteTiff(r, s); }},
    {kOrvConvertTypePNG, [](RawReader& r, ByteSink& s, int) { return WritePng(r, s); }},
    {kOrvConvertTypeJPEG, WriteJpeg},
    {kOrvConvertTypeJP2, WriteJp2},
    {kOrvConvertTypeBMP, [](RawReader& r, ByteSink& s, int) { return WriteBmp(r, s); }},
    {kOrvConvertTypePICT, [](RawReader& r, ByteSink& s, int) { return WritePict(r, s); }},
};

bool IsPath(const char* path) { return path != nullptr && *path != '\0'; }

}  // namespace

// A quality of 0 becomes 1 and 250 becomes 100, while 80 passes unchanged.
int ClampQuality(int quality) { return std::clamp(quality, 1, 100); }

std::int32_t ConvertFile(OSType outputType, const char* source, const char* target, int quality) {
  // The type is looked up before the paths are tested, so an unknown type with a null path answers
  // kOrvConvertNoConverter.
  const auto* type =
      std::find_if(std::begin(kOutputTypes), std::end(kOutputTypes),
                   [outputType](const OutputType& t) { return t.code == outputType; });
  if (type == std::end(kOutputTypes)) return kOrvConvertNoConverter;
  if (!IsPath(source) || !IsPath(target)) return kOrvConvertBadArgument;

  // The source is checked whole before the target's file is made.
  FileSource file;
  if (std::int32_t r = file.Open(source); r != kOrvConvertOK) return r;
  RawReader reader(file);
  if (std::int32_t r = reader.Open(); r != kOrvConvertOK) return r;

  TargetFile output;
  if (std::int32_t r = output.Create(target); r != kOrvConvertOK) return r;
  if (std::int32_t r = type->write(reader, output.Sink(), quality); r != kOrvConvertOK) return r;
  return output.Commit();
}

std::int32_t ConvertToSinglePdf(const char* const* sources, std::int32_t count,
                                const char* target) {
  if (sources == nullptr || count < 1 || !IsPath(target)) return kOrvConvertBadArgument;
  // Relies on the count and null checks above: sources + count is formed only for a non-null array
  // and a positive count.
  if (!std::all_of(sources, sources + count, IsPath)) return kOrvConvertBadArgument;
  TargetFile output;
  if (std::int32_t r = output.Create(target); r != kOrvConvertOK) return r;
  if (std::int32_t r = WritePdf(sources, count, output.Sink()); r != kOrvConvertOK) return r;
  return output.Commit();
}

}  // namespace orv::converter
