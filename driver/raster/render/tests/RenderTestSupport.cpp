/*
 * Supplies the printer model and the small builders on which the renderer tests rest. Settings
 * reads the embedded attribute text together with a test's option pairs and returns the job
 * settings from which a renderer takes paper sizes, margins and media limits. Band makes the
 * raster bands that tests feed to a renderer. The expected page geometry in the tests is
 * calculated from the numbers in this model, so changing a size or margin here means recalculating
 * those cases.
 */
#include "driver/raster/render/tests/RenderTestSupport.h"

#include "tests/support/JobSettingsFromOptions.h"

namespace render_test {

using namespace com_orv_cups_tessel1_util_1_0;

namespace {

// One unit is 0.03 pt, so the A4 width of 19842.5 is 595.275 pt and a margin of 300 is 9 pt. Plain
// is the default type, so a test that names only a page size still gets Plain's limits. The
// physical and selected sizes follow PageSize unless a test sets them itself.
const char kModel[] = R"(<orv-attributes><printer-info><Render_Test>
  <media-sizes>
    <Letter>
      <size-info><width type="int">20400</width><length type="int">26400</length></size-info>
      <margins>
        <top-margin type="int">300</top-margin><left-margin type="int">300</left-margin>
        <bottom-margin type="int">1200</bottom-margin><right-margin type="int">300</right-margin>
      </margins>
    </Letter>
    <A4>
      <size-info><width type="float">19842.5</width><length type="float">28063</length></size-info>
    </A4>
    <Letter_Borderless>
      <size-info><width type="int">20400</width><length type="int">26400</length></size-info>
      <borderless type="bool">true</borderless>
    </Letter_Borderless>
    <Big>
      <size-info><width type="int">26400</width><length type="int">40800</length></size-info>
    </Big>
    <Zero>
      <size-info><width type="int">0</width><length type="int">0</length></size-info>
    </Zero>
    <Custom>
      <margins>
        <top-margin type="int">300</top-margin><left-margin type="int">300</left-margin>
        <bottom-margin type="int">300</bottom-margin><right-margin type="int">300</right-margin>
      </margins>
      <custom type="bool">true</custom>
    </Custom>
    <Default>Letter</Default>
  </media-sizes>
  <media-types>
    <Plain>
      <margins>
        <left-margin type="int">1200</left-margin><bottom-margin type="int">600</bottom-margin>
      </margins>
    </Plain>
    <Photo/>
    <Default>Plain</Default>
  </media-types>
  <media-sources><Tray1/><Default>Tray1</Default></media-sources>
  <pen-configurations>
    <BlackAndTriColor><installed-pens type="int">3</installed-pens></BlackAndTriColor>
    <Default>BlackAndTriColor</Default>
  </pen-configurations>
  <job-settings>
    <PageSize value-type="paper-size" values="media-sizes" custom-sizes="true"/>
    <MediaType value-type="paper-type" values="media-types"/>
    <OrvPhysicalMediaSize value-type="paper-size" values="media-sizes" custom-sizes="true" follows="PageSize" synthetic="true"/>
    <OrvSelectedMediaSize value-type="paper-size" values="media-sizes" custom-sizes="true" follows="PageSize" synthetic="true"/>
    <OrvPaperSource value-type="paper-source" values="media-sources"/>
    <OrvPenConfiguration value-type="int" values="pen-configurations"/>
    <OrvOversprayScale value-type="int">
      <scale-1 type="int">1</scale-1><scale-2 type="int">2</scale-2><Default>scale-1</Default>
    </OrvOversprayScale>
    <OrvMirrorPrinting value-type="bool"/>
  </job-settings>
</Render_Test></printer-info></orv-attributes>)";

}  // namespace

std::unique_ptr<AJobSettings> Settings(
    const std::vector<std::pair<const char*, const char*>>& options) {
  // The path names the nested elements of the model text, separated by a space, and has to change
  // along with them.
  return orv_test::JobSettingsFromOptions(kModel, "printer-info Render_Test", options);
}

// Sets only the row count, the width and the white mark. No row data is attached, so such a band
// suits tests of the band walk but not of pixel output.
RasterBand Band(std::uint32_t lines, std::uint32_t width, bool white) {
  RasterBand band;
  band.mainLines = lines;
  band.mainWidth = width;
  band.isWhite = white ? 0xFF : 0;
  return band;
}

}  // namespace render_test
