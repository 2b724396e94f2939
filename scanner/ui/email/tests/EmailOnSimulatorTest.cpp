// The e-mail destination end to end on the simulated scanner: the window
// in this process on the recording backend with the real engine, a
// preview, the request of the mail destination as the destination pop-up
// gives it, the e-mail sheet answered; the attachments the engine wrote in
// the scan folder read back, and the launching tests' stub as xdg-email
// seeing each one attached.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/Nib.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "scanner/ui/Controller.h"
#include "scanner/ui/email/EmailPanel.h"
#include "scanner/ui/email/EmailProcessing.h"
#include "scanner/ui/email/tests/EmailFixture.h"
#include "tests/support/ConverterTestSupport.h"
#include "tests/support/SimulatorScript.h"

namespace {

namespace fs = std::filesystem;

// Hears one notification.
struct Listener : NSObject {
  bool posted = false;
  void Heard(const NSNotification&) { posted = true; }
};

class EmailOnSimulatorTest : public email_test::WindowTest {
 protected:
  EmailOnSimulatorTest() : WindowTest("orv-email-sim") {
    orv_test::UseSimulatedScanner(folder, env, ORV_SIM_ROOT);
    mail.Install(folder, env);
    RegisterEmailProcessing();
    Open();
  }
  // Runs the main loop until `name` is posted (at most a minute: the
  // simulator is quick, a lost notification must not hang the run).
  bool RunUntilPosted(const char* name) {
    auto listener = std::make_shared<Listener>();
    NSNotificationCenter::DefaultCenter().AddObserver(listener, &Listener::Heard,
                                                      std::string(name));
    for (int i = 0; i < 600 && !listener->posted; ++i) recording->RunUntil(0.1);
    NSNotificationCenter::DefaultCenter().RemoveObserver(listener.get());
    return listener->posted;
  }
  // The preview's photo given a selection of `width` × `height` pixels at
  // 200 dpi, the scale 100 %.
  void Select(double width, double height) {
    ScanControl& c = *controller->Facade();
    c.put_FinalResolution(200);
    c.put_PercentScale(100);
    UNITS units = UNITS_INCHES;
    c.get_OutputUnits(&units);
    c.put_OutputUnits(UNITS_PIXELS);
    c.put_SelectionWidth(width);
    c.put_SelectionHeight(height);
    c.put_OutputUnits(units);
  }
  // The e-mail destination with an image attachment, the sheet answered
  // so.
  void SendByMail(const email_test::SheetAnswer& answer, email_test::SheetSeen* seen) {
    EXPECT_TRUE(WindowTest::SendByMail(6, answer, seen));
  }
};

// A JPEG attachment of a selection of 1280 × 720 pixels with the resize
// box ticked is written at half the pixels the same selection has without
// it, the scale halved and left so; one of 640 × 480 as it is.
TEST_F(EmailOnSimulatorTest, AJPEGIsShrunkForTheScreenOnlyBeyond640By480) {
  ASSERT_TRUE(controller);
  controller->Scan(nullptr);
  ASSERT_TRUE(RunUntilPosted("ScanEndedNotification"));
  const struct {
    double width, height;
    double factor;
  } rows[] = {{1280, 720, 2}, {640, 480, 1}};
  for (const auto& r : rows) {
    SCOPED_TRACE(std::to_string(int(r.width)) + " x " + std::to_string(int(r.height)));
    converter_test::Decoded images[2];
    for (const bool resize : {false, true}) {
      Select(r.width, r.height);
      email_test::SheetSeen seen;
      const std::string name = resize ? "resized" : "as-is";
      SendByMail({true, name.c_str(), 0, resize}, &seen);
      EXPECT_TRUE(seen.resizeEnabled);
      EXPECT_EQ(seen.resizeOn, resize);
      EXPECT_EQ(mail.Messages(), Attached({name + ".jpg"}));
      ASSERT_TRUE(fs::exists(scans + "/" + name + ".jpg"));
      images[resize] = converter_test::ReadJpeg(scans + "/" + name + ".jpg");
      double scale = 0;
      controller->Facade()->get_PercentScale(&scale);
      EXPECT_NEAR(scale, resize ? 100 / r.factor : 100, 0.01);
      fs::remove(scans + "/" + name + ".jpg");
    }
    ASSERT_GT(images[0].width, 0u);
    // Within the pixel the engine's rounding of a scaled side may give.
    EXPECT_NEAR(double(images[1].width), images[0].width / r.factor, r.factor == 1 ? 0 : 1);
    EXPECT_NEAR(double(images[1].height), images[0].height / r.factor, r.factor == 1 ? 0 : 1);
  }
}

// PDF turns the box off, and the scan becomes one PDF attachment; an empty
// name gives "Untitled", and an existing "Untitled.jpg" is kept while the
// attachment is "Untitled01.jpg".
TEST_F(EmailOnSimulatorTest, ThePDFTheNameAndAnExistingFile) {
  ASSERT_TRUE(controller);
  controller->Scan(nullptr);
  ASSERT_TRUE(RunUntilPosted("ScanEndedNotification"));
  Select(1280, 720);
  email_test::SheetSeen seen;
  SendByMail({true, "Pages", 1, true}, &seen);
  EXPECT_FALSE(seen.resizeEnabled);
  EXPECT_FALSE(seen.resizeOn);
  EXPECT_EQ(mail.Messages(), Attached({"Pages.pdf"}));
  EXPECT_EQ(orv_test::ReadFile(scans + "/Pages.pdf").rfind("%PDF", 0), 0u);

  Select(640, 480);
  SendByMail({true, "", 0, false}, &seen);
  EXPECT_EQ(mail.Messages(), Attached({"Untitled.jpg"}));
  const std::string first = orv_test::ReadFile(scans + "/Untitled.jpg");
  ASSERT_FALSE(first.empty());
  SendByMail({true, "", 0, false}, &seen);
  EXPECT_EQ(mail.Messages(), Attached({"Untitled01.jpg"}));
  EXPECT_EQ(orv_test::ReadFile(scans + "/Untitled.jpg"), first);
  ASSERT_TRUE(fs::exists(scans + "/Untitled01.jpg"));
  EXPECT_GT(converter_test::ReadJpeg(scans + "/Untitled01.jpg").width, 0u);
}

}  // namespace
