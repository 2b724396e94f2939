#pragma once
// A fontconfig file for tests that measure text: the system's fonts, the
// sans-serif families DejaVu Sans first, no user's settings. Written into
// a test's folder and named by FONTCONFIG_FILE before Qt starts.

namespace orv_test {

inline constexpr const char kDejaVuSansFontsConf[] =
    "<?xml version=\"1.0\"?>\n<fontconfig>\n"
    "<include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n"
    "<alias binding=\"strong\"><family>sans-serif</family>"
    "<prefer><family>DejaVu Sans</family></prefer></alias>\n"
    "<alias binding=\"strong\"><family>Sans Serif</family>"
    "<prefer><family>DejaVu Sans</family></prefer></alias>\n"
    "</fontconfig>\n";

}  // namespace orv_test
