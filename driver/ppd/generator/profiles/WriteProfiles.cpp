// Writes the display profiles the models name: "orv-write-profiles FOLDER
// NAME=srgb|adobe ...".  sRGB comes from Little CMS's own description of it;
// the Adobe RGB (1998) profile is built from its primaries, its D65 white
// point and its gamma of 563/256.
#include <lcms2.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

cmsHPROFILE AdobeRGB() {
  const cmsCIExyY white = {0.3127, 0.3290, 1.0};
  const cmsCIExyYTRIPLE primaries = {
      {0.6400, 0.3300, 1.0}, {0.2100, 0.7100, 1.0}, {0.1500, 0.0600, 1.0}};
  cmsToneCurve* gamma = cmsBuildGamma(nullptr, 563.0 / 256.0);
  if (gamma == nullptr) return nullptr;
  cmsToneCurve* curves[3] = {gamma, gamma, gamma};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsFreeToneCurve(gamma);
  if (profile == nullptr) return nullptr;
  cmsMLU* text = cmsMLUalloc(nullptr, 1);
  cmsMLUsetASCII(text, "en", "US", "Adobe RGB (1998) compatible");
  cmsWriteTag(profile, cmsSigProfileDescriptionTag, text);
  cmsMLUfree(text);
  return profile;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s FOLDER NAME=srgb|adobe ...\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    const std::size_t eq = arg.find('=');
    if (eq == std::string::npos) {
      std::fprintf(stderr, "bad argument %s\n", argv[i]);
      return 2;
    }
    const std::string kind = arg.substr(eq + 1);
    cmsHPROFILE profile = kind == "adobe"  ? AdobeRGB()
                          : kind == "srgb" ? cmsCreate_sRGBProfile()
                                           : nullptr;
    if (profile == nullptr) {
      std::fprintf(stderr, "cannot make profile %s\n", argv[i]);
      return 1;
    }
    const std::string path = folder + "/" + arg.substr(0, eq);
    const bool saved = cmsSaveProfileToFile(profile, path.c_str()) != 0;
    cmsCloseProfile(profile);
    if (!saved) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
