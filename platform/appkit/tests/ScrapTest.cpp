// The clipboard through the scrap calls on both backends: a picture's PNG
// bytes put as kScrapFlavorTypePicture are the clipboard's image/png (on Qt QClipboard's
// data, an image Qt reads), text as text/plain; a clear empties it and ends
// the scrap got before; flavours it does not take and bad arguments are
// refused. And laid-out lines.
#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QImage>
#include <QMimeData>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/appkit/NSImage.h"
#include "platform/appkit/NSTextLayout.h"
#include "platform/appkit/Scrap.h"
#include "platform/appkit/tests/AppKitTestSupport.h"

namespace orv::appkit::test {
namespace {

class ScrapTest : public ::testing::TestWithParam<Kind> {};

// A 3 by 2 picture, four bytes a pixel with the alpha last and full, 24 bytes in all. The first
// pixel is pure red, which the Qt branch looks for after decoding the clipboard's bytes.
NSData Png() {
  auto image = NSImage::ImageWithPixels(
      Pixels{3, 2, std::vector<unsigned char>{255, 0, 0, 255, 0,   255, 0,   255, 0, 0, 255, 255,
                                              9,   9, 9, 255, 200, 200, 200, 255, 1, 2, 3,   255}});
  return image->PNGRepresentation();
}

TEST_P(ScrapTest, APictureGoesToTheClipboardAsAPNG) {
  BackendScope backend(GetParam());
  const NSData png = Png();
  const std::string text = "300 dpi";
  // The clear must come before GetCurrentScrap, since it ends any scrap got earlier and puts on
  // that one would answer noScrapErr.
  ASSERT_EQ(ClearCurrentScrap(), noErr);
  ScrapRef scrap = nullptr;
  ASSERT_EQ(GetCurrentScrap(&scrap), noErr);
  EXPECT_EQ(PutScrapFlavor(scrap, kScrapFlavorTypePicture, kScrapFlavorMaskNone, Size(png.size()),
                           png.data()),
            noErr);
  // A second flavour joins the first on the same scrap; the picture is read back after this put,
  // so a put that replaced the whole clipboard would fail below.
  EXPECT_EQ(PutScrapFlavor(scrap, kScrapFlavorTypeText, kScrapFlavorMaskNone, Size(text.size()),
                           text.data()),
            noErr);
  Size size = 0;
  // The size is asked first so that the buffer can be made to fit; the same variable then goes to
  // GetScrapFlavorData along with the buffer.
  ASSERT_EQ(GetScrapFlavorSize(scrap, kScrapFlavorTypePicture, &size), noErr);
  EXPECT_EQ(size, Size(png.size()));
  NSData back(static_cast<std::size_t>(size));
  ASSERT_EQ(GetScrapFlavorData(scrap, kScrapFlavorTypePicture, &size, back.data()), noErr);
  EXPECT_EQ(back, png);
  if (RecordingBackend* r = backend.Recording()) {
    // The journal is compared whole, so one clear and two puts in this order are all that may
    // reach the backend; reading the flavour back adds no entry. "300 dpi" is the 7 bytes of text.
    EXPECT_EQ(r->Journal(), (std::vector<std::string>{
                                "clipboard cleared",
                                "clipboard image/png " + std::to_string(png.size()) + " bytes",
                                "clipboard text/plain 7 bytes"}));
  } else {
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    const QByteArray shown = mime->data("image/png");
    // Byte for byte the PNG that was put, so a picture decoded and encoded again on the way would
    // not pass, even with equal pixels.
    EXPECT_EQ(NSData(shown.begin(), shown.end()), png);
    QImage image;
    ASSERT_TRUE(image.loadFromData(shown, "PNG"));
    EXPECT_EQ(image.pixelColor(0, 0), QColor(255, 0, 0));
    EXPECT_EQ(mime->text().toStdString(), text);
  }
  // Cleared: the flavours are gone and the old scrap is no longer current.
  ASSERT_EQ(ClearCurrentScrap(), noErr);
  // Type, size and data are all acceptable here, so the refusal can come only from the scrap being
  // out of date.
  EXPECT_EQ(PutScrapFlavor(scrap, kScrapFlavorTypePicture, 0, 1, png.data()), noScrapErr);
  ScrapRef now = nullptr;
  ASSERT_EQ(GetCurrentScrap(&now), noErr);
  EXPECT_NE(now, scrap);
  EXPECT_EQ(GetScrapFlavorSize(now, kScrapFlavorTypePicture, &size), scrapFlavorNotFoundErr);
  const struct {
    const char* name;
    ScrapFlavorType type;
    Size size;
    const void* data;
    OSStatus status;
  } refused[] = {
      {"a flavour not taken", ScrapFlavorType(0x7374796C), 4, "abcd", scrapFlavorNotFoundErr},
      {"a negative size", kScrapFlavorTypePicture, -1, "abcd", paramErr},
      {"no bytes", kScrapFlavorTypePicture, 4, nullptr, paramErr},
  };
  for (const auto& row : refused) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(PutScrapFlavor(now, row.type, 0, row.size, row.data), row.status);
  }
  // The refused puts stored nothing: the picture flavour is as absent as it was after the clear.
  EXPECT_EQ(GetScrapFlavorSize(now, kScrapFlavorTypePicture, &size), scrapFlavorNotFoundErr);
}

INSTANTIATE_TEST_SUITE_P(Backends, ScrapTest, ::testing::Values(Kind::kRecording, Kind::kQt),
                         [](const auto& info) { return KindName(info.param); });

// Widths are in points, so the limits are exact: "Scan anyway" is 11 characters, 77 points, and
// fits in 77 but breaks in 76. A space stays at the end of its line, a newline is dropped, and a
// word too long for the line is cut: 35 points hold the 5 characters of "Sharp". Empty text gives
// no lines.
TEST(TextLayoutTest, TheRecordingBackendBreaksAfterSpacesAtSevenPointsACharacter) {
  BackendScope backend(Kind::kRecording);
  NSView view;
  const struct {
    const char* text;
    double width;
    std::vector<std::string> lines;
  } rows[] = {
      {"", 70, {}},
      {"Scan anyway", 77, {"Scan anyway"}},
      {"Scan anyway", 76, {"Scan ", "anyway"}},
      {"Change to 300 dpi and scan", 70, {"Change to ", "300 dpi ", "and scan"}},
      {"Sharpening", 35, {"Sharp", "ening"}},
      {"a\nb c", 14, {"a", "b ", "c"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(LaidOutLines(row.text, row.width, view), row.lines);
  }
}

TEST(TextLayoutTest, OnQtLinesFillTheWidthInTheViewsFont) {
  BackendScope backend(Kind::kQt);
  auto window = std::make_shared<NSWindow>(NSMakeRect(0, 0, 300, 100));
  auto button = std::make_shared<NSButton>(NSMakeRect(10, 10, 120, 40));
  window->ContentView()->AddSubview(button);
  window->MakeKeyAndOrderFront();
  const std::string text = "Change the resolution to 300 dpi and scan at the larger size";
  // The lines are measured in the application's font, so the checks below hold only while the
  // button is laid out in that same font.
  const QFontMetricsF metrics(QApplication::font());
  for (double width : {60.0, 100.0, 180.0}) {
    SCOPED_TRACE(width);
    const std::vector<std::string> lines = LaidOutLines(text, width, *button);
    // With a single line the check of the next word would never run, so each width must be narrow
    // enough to break the text.
    ASSERT_GE(lines.size(), 2u);
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      joined += lines[i];
      const QString line = QString::fromStdString(lines[i]);
      // Trimmed because the space kept at a line's end may hang past the width.
      EXPECT_LE(metrics.horizontalAdvance(line.trimmed()), width) << lines[i];
      if (i + 1 < lines.size()) {
        // The next line's first word would not have fitted.
        const QString next = QString::fromStdString(lines[i + 1]).section(' ', 0, 0);
        // The untrimmed line brings its own space before the next word, so this measures the line
        // as it would have been with that word on it. It fails if a line is broken too early.
        EXPECT_GT(metrics.horizontalAdvance(line + next), width) << lines[i];
      }
    }
    // Joining without a separator gives the text back only if each break kept its space and no
    // character was lost or repeated.
    EXPECT_EQ(joined, text);
  }
  // Narrower, more lines.
  EXPECT_GT(LaidOutLines(text, 60, *button).size(), LaidOutLines(text, 180, *button).size());
  EXPECT_EQ(LaidOutLines("", 60, *button), std::vector<std::string>{});
}

}  // namespace
}  // namespace orv::appkit::test
