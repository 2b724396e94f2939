// The text sink: line limits, flushing, warnings once, quiet mode,
// localization reports, errors and the static reports.

#include <gtest/gtest.h>

#include "driver/ppd/model/tests/PPDTestSupport.h"

namespace ppd_test {
namespace {

// The limit of 255 does not count the newline. A line of 256 bytes is 1 too long and one of 300 is
// 45 too long; either is dropped whole, and the line after it is still written.
TEST(Sink, LinesUpTo255BytesAreWrittenLongerOnesAreErrors) {
  struct Case {
    std::size_t bytes;
    bool written;
    const char* stderrTail;
  } cases[] = {
      {255, true, ""},
      {256, false, "ERR is 1 bytes longer.\n"},
      {300, false, "ERR is 45 bytes longer.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    SinkCapture capture;
    std::string line(c.bytes, 'x');
    capture.sink() << line.c_str() << '\n' << "next\n";
    std::string err = capture.Stderr();
    EXPECT_EQ(capture.Out(), c.written ? line + "\nnext\n" : "next\n");
    if (c.written) {
      EXPECT_EQ(err, "");
      EXPECT_EQ(capture.sink().GetErrorCount(), 0u);
    } else {
      // The dropped line is quoted in full, and the tail follows it directly without a newline
      // between them.
      EXPECT_EQ(err,
                "ERR File contains at least one line longer than allowed:\n" + line + c.stderrTail);
      EXPECT_EQ(capture.sink().GetErrorCount(), 1u);
    }
  }
}

TEST(Sink, OneLongLineMessagePerFlushEvenWhenQuiet) {
  SinkCapture capture(/*quiet=*/true);
  std::string line(256, 'y');
  capture.sink() << line.c_str() << "\n" << line.c_str() << "\n";
  std::string first = capture.Stderr();
  EXPECT_NE(first.find("longer than allowed"), std::string::npos);
  // The first and the last match are at the same place, so the message was printed once, although
  // both lines count as errors.
  EXPECT_EQ(first.find("longer than allowed"), first.rfind("longer than allowed"));
  EXPECT_EQ(capture.sink().GetErrorCount(), 2u);
  // Flush(false) is enough to let the message appear again, whereas repeated warnings need
  // Flush(true).
  capture.sink().Flush(false);
  capture.sink() << line.c_str() << "\n";
  EXPECT_NE(capture.Stderr().find("longer than allowed"), std::string::npos);
  EXPECT_EQ(capture.Out(), "");
}

TEST(Sink, UnterminatedLastLineWaitsForFlush) {
  for (bool quiet : {false, true}) {
    SinkCapture capture(quiet);
    capture.sink() << "*PPD-Adobe: \"4.3\"\n"
                   << "*End";
    // Only complete lines reach the stream; "*End" stays in the sink until the flush, which adds
    // the missing newline.
    EXPECT_EQ(capture.Out(), "*PPD-Adobe: \"4.3\"\n");
    capture.sink().Flush(false);
    EXPECT_EQ(capture.Out(), "*PPD-Adobe: \"4.3\"\n*End\n");
    // The notice about the unterminated line is a warning, so quiet drops it, but the text is
    // completed either way.
    EXPECT_EQ(capture.Stderr(), quiet ? "" : "last line is not terminated with carriage-feed\n");
  }
}

TEST(Sink, WithoutStreamFlushKeepsEverything) {
  testing::internal::CaptureStderr();
  // Declared outside the block so that the stream outlives the sink writing to it.
  std::ostringstream later;
  {
    AStreamWarningsProxy sink(true);
    sink << "kept";
    sink.ReportLocalization("Not localized:", "Paper", "fr", AStreamWarningsProxy::kNoNumber);
    // With no stream set, even Flush(true) must not lose the text: "kept" is written once a stream
    // is there and the newline completes the line.
    sink.Flush(true);
    sink.SetWriteStream(later);
    sink << "\n";
    // Neither terminated nor flushed, so it is lost with the sink. The pending localization report
    // is not printed on destruction either.
    sink << "dropped";
  }
  EXPECT_EQ(later.str(), "kept\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(Sink, EachWarningOnceUntilFlushForgets) {
  SinkCapture capture;
  // The result tells whether the warning was printed. Flush(false) keeps the memory of printed
  // warnings and Flush(true) clears it, so the four calls print two lines.
  EXPECT_TRUE(capture.sink().DumpMessageV("UI:%s: bad syntax.", "PageSize"));
  EXPECT_FALSE(capture.sink().DumpMessageV("UI:%s: bad syntax.", "PageSize"));
  capture.sink().Flush(false);
  EXPECT_FALSE(capture.sink().DumpMessageV("UI:%s: bad syntax.", "PageSize"));
  capture.sink().Flush(true);
  EXPECT_TRUE(capture.sink().DumpMessageV("UI:%s: bad syntax.", "PageSize"));
  EXPECT_EQ(capture.Stderr(), "WAR UI:PageSize: bad syntax.\nWAR UI:PageSize: bad syntax.\n");
}

TEST(Sink, SymbolAndLengthWarnings) {
  SinkCapture capture;
  AStreamWarningsProxy& sink = capture.sink();
  EXPECT_FALSE(sink.ReportBadSymbols("", true, "/"));
  // With true the byte range is checked as well. The tab is below 32 and the two bytes of the
  // accented letter are above 126, so one call prints two warnings; the tab is shown as "?".
  EXPECT_TRUE(sink.ReportBadSymbols("a\tb\xC3\xA9", true, nullptr));
  // The newline in the list of prohibited characters is shown as "?" too, which keeps the message
  // on one line.
  EXPECT_TRUE(sink.ReportBadSymbols("a:b", false, "\n\":/"));
  // With the range check off and no list there is nothing to refuse.
  EXPECT_FALSE(sink.ReportBadSymbols("ab\xC3\xA9", false, nullptr));
  // 6 bytes against a limit of 4 are 2 too many; exactly 4 are accepted.
  EXPECT_TRUE(sink.ReportBadLength("abcdef", 4));
  EXPECT_FALSE(sink.ReportBadLength("abcd", 4));
  EXPECT_EQ(capture.Stderr(),
            "WAR String \"a?b\xC3\xA9\" contains characters under the #32.\n\n"
            "WAR String \"a?b\xC3\xA9\" contains characters above the #126.\n\n"
            "WAR Prohibited characters (?\":/) were found in string a:b.\n\n"
            "WAR String longer for 2 bytes: (abcdef)\n");
}

TEST(Sink, QuietSilencesWarningsNotErrorsNorStatics) {
  SinkCapture capture(/*quiet=*/true);
  AStreamWarningsProxy& sink = capture.sink();
  EXPECT_FALSE(sink.DumpMessageV("x"));
  EXPECT_FALSE(sink.ReportBadSymbols("a\tb", true, nullptr));
  EXPECT_FALSE(sink.ReportBadLength("abcdef", 1));
  EXPECT_FALSE(sink.ReportLocalization("Not localized:", "Paper", "fr", 1));
  // A required length is an error, not a warning, so quiet does not silence it: 6 bytes against 1
  // are 5 too many.
  EXPECT_FALSE(sink.RequireLength("Keyword", "abcdef", 1));
  AStreamWarningsProxy::DumpErrorV("Invalid arguments for %s command.", "GETPPD");
  AStreamWarningsProxy::Finished("GETPPD");
  sink << "line\n";
  sink.Flush(true);
  EXPECT_EQ(capture.Out(), "line\n");
  EXPECT_EQ(capture.Stderr(),
            "ERR Keyword \"abcdef\" is 5 bytes longer than a PPD reader accepts.\n"
            "ERR Invalid arguments for GETPPD command.\nFIN GETPPD\n");
  // Only RequireLength() counted; the static DumpErrorV() prints an error but belongs to no sink.
  EXPECT_EQ(sink.GetErrorCount(), 1u);
}

TEST(Sink, LocalizationReportOneLinePerTextLanguagesInOrder) {
  SinkCapture capture;
  AStreamWarningsProxy& sink = capture.sink();
  EXPECT_TRUE(
      sink.ReportLocalization("Not localized:", "Paper", "it", AStreamWarningsProxy::kNoNumber));
  // A second language for the same text joins its line. The languages come out sorted, "fr it",
  // although "it" was reported first.
  EXPECT_TRUE(
      sink.ReportLocalization("Not localized:", "Paper", "fr", AStreamWarningsProxy::kNoNumber));
  EXPECT_TRUE(sink.ReportLocalization("Localization too long", "Quality", "de", 12));
  // The same language for the same text is not taken twice, and the first number, 12, stays.
  EXPECT_FALSE(sink.ReportLocalization("Localization too long", "Quality", "de", 3));
  EXPECT_FALSE(sink.ReportLocalization("Not localized:", "", "de", 3));
  sink.Flush(false);
  // The text was already printed, so even a new language is refused and the second flush adds
  // nothing. Only Flush(true) opens it again.
  EXPECT_FALSE(sink.ReportLocalization("Not localized:", "Paper", "de", 1));
  sink.Flush(false);
  EXPECT_EQ(capture.Stderr(),
            "WAR Localization too long: Quality ( de/12)\n"
            "WAR Not localized:: Paper ( fr it)\n");
  sink.Flush(true);
  EXPECT_TRUE(sink.ReportLocalization("Not localized:", "Paper", "de", 1));
}

TEST(Sink, FailedWriteIsAnError) {
  std::ostringstream stream;
  // The stream is broken before the first write, so the sink has to notice the failure itself and
  // count it.
  stream.setstate(std::ios::badbit);
  testing::internal::CaptureStderr();
  AStreamWarningsProxy sink(true);
  sink.SetWriteStream(stream);
  sink << "*PPD-Adobe: \"4.3\"\n";
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERR Cannot write the PPD text.\n");
  EXPECT_EQ(sink.GetErrorCount(), 1u);
}

TEST(Sink, CaptureWritesOrDropsTheElement) {
  SinkCapture capture;
  AStreamWarningsProxy& sink = capture.sink();
  sink << "head";
  sink.BeginCapture();
  sink << "\n*A: 1\n";
  EXPECT_EQ(capture.Out(), "");
  // Dropping the element also drops its leading newline, so "head" is still an open line; the
  // newline of the second element ends it.
  sink.EndCapture(false);
  sink.BeginCapture();
  sink << "\n*B: 2\n";
  sink.EndCapture(true);
  EXPECT_EQ(capture.Out(), "head\n*B: 2\n");
}

TEST(Sink, StreamOperatorWritesTheDefaultEncoding) {
  std::ostringstream out;
  // Called by its qualified name because the operator is in namespace PPD, where a plain << on
  // these argument types would not look for it.
  PPD::operator<<(out, AOrvString("Qualit\xC3\xA9"));
  EXPECT_EQ(out.str(), "Qualit\xC3\xA9");
}

}  // namespace
}  // namespace ppd_test
