#pragma once
// The control pipes the image model builds by media, image type, model
// state and switches, as rows: the model's tests run them with pass-through
// doubles for every stage of later subsystems, the tone stages' tests with
// the real stages linked in (doubles only for the names without one; where
// a real photo stage is registered, each row names the class of its kind
// where "Tphoto" stands). The
// board is a ModelBoardOf the image model; `name` names a stage of the pipe
// (CompositionName writes the names as the rows do, for a test that links
// some of the real stages).

#include "scanner/pipeline/Collab.h"
#include "scanner/pipeline/Transform.h"
#include "tests/support/scan/PassThroughStages.h"

#include <gtest/gtest.h>

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace orv_test {

using StageNamer = std::string (*)(Transform* stage);

// The stages between `head` and `last`, from the head down.
inline std::string Walk(Transform* head, Transform* last, StageNamer name) {
  std::vector<std::string> names;
  for (Transform* s = last; s != nullptr && s != head; s = s->fUpstream) {
    names.insert(names.begin(), name(s));
  }
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : " ") + name;
  return text;
}

// A stage's class, or "<name>(double)" for a pass-through double.
inline std::string StageClassName(Transform* stage) {
  if (auto* p = dynamic_cast<PassThroughStage*>(stage)) return p->Name() + "(double)";
  if (dynamic_cast<PassThroughPhoto*>(stage) != nullptr) return "Tphoto";
  int status = 0;
  char* text = abi::__cxa_demangle(typeid(*stage).name(), nullptr, nullptr, &status);
  std::string name = status == 0 && text != nullptr ? text : "?";
  std::free(text);
  return name;
}

// The name as the model's own rows write it: a double by its plain name,
// except a double of one of `real` (the classes a test links in), which
// keeps its mark so that its row fails.
template <class Names>
std::string CompositionName(Transform* stage, const Names& real) {
  std::string name = StageClassName(stage);
  const auto mark = name.find("(double)");
  if (mark == std::string::npos) return name;
  const std::string plain = name.substr(0, mark);
  const bool linked = std::find_if(std::begin(real), std::end(real),
                                   [&](const char* t) { return plain == t; }) != std::end(real);
  return linked ? name : plain;
}

enum CompositionMedia { kReflective, kSlide, kNegative };

struct CompositionRow {
  const char* name;
  CompositionMedia media;
  std::int32_t type;
  std::int32_t state;
  bool preview;
  bool copyScan;
  bool feeder;
  std::int32_t autoCropScanType;
  bool second;  // the profile's processing switch (second negative method)
  const char* stages;
};

inline const char* const kOrient = "Tmirror Trotate90 TsmallAngleRotate";

// The real photo stages' classes, by kind.
inline const char* const kPhotoClasses[] = {"TphotPrt", "TphotTransparency", "TphotNeg",
                                            "TphotNeg2"};

// `stages` with each "Tphoto" replaced by `photo`.
inline std::string WithPhoto(std::string stages, const std::string& photo) {
  const std::string word = "Tphoto";
  for (std::size_t at = 0; (at = stages.find(word, at)) != std::string::npos;) {
    const std::size_t end = at + word.size();
    if (end == stages.size() || stages[end] == ' ') {
      stages.replace(at, word.size(), photo);
      at += photo.size();
    } else {
      at = end;
    }
  }
  return stages;
}

template <class Board>
void RunCompositionRows(PassThroughStages::Form form, StageNamer name) {
  // A photo factory registered before the doubles is a real one: the rows
  // then name its stage's class.
  const bool realPhoto = form == PassThroughStages::kOnlyMissing &&
                         orv::model::StageRegistry::Instance().Find("Tphoto") != nullptr;
  const std::string o = kOrient;
  const std::string autoSharp = "TsharpMeasure TimageSpool Tautosharp";
  const std::string refl =
      "TretinexSpool Tphoto TmatrPrint TmpRetinexListener Tretinex TexposureSettings "
      "TselDarkProcessing TapplyStandardGamma ThistoTran TbiselSmooth5 Timtyp";
  const std::string slide =
      "TretinexSpool Tphoto TmatrSlide TmtRetinexListener Tretinex TexposureSettings "
      "TselDarkProcessing TapplyStandardGamma ThistoTran TbiselSmooth5 Timtyp";
  const std::string neg =
      "TretinexSpool Tphoto TpaperInterImage TmatrixSW TnegRender TmnRetinexListener Tretinex "
      "TexposureSettings TselDarkProcessing TapplyStandardGamma ThistoTran TbiselSmooth5 Timtyp";
  const std::string neg1 =
      "TretinexSpool Tphoto TpaperInterImage TmatrixSW TmnRetinexListener Tretinex "
      "TexposureSettings TselDarkProcessing TapplyStandardGamma ThistoTran TbiselSmooth5 Timtyp";
  const std::vector<std::pair<CompositionRow, std::string>> rows = {
      {{"reflective bw", kReflective, 1, 0, true, false, false, 0, false, ""},
       "TmatrPrint Timtyp TsharpMap " + o + " Tthreshold Tnegative"},
      {{"reflective bw preview scan", kReflective, 0, 4, true, false, false, 0, false, ""},
       "TmatrPrint Timtyp " + o + " Tthreshold Tnegative"},
      {{"reflective colour preview", kReflective, 3, 2, true, false, false, 0, false, ""},
       refl + " Tclip " + autoSharp + " " + o + " TpalDiffusion Tnegative"},
      {{"reflective colour final copy", kReflective, 4, 5, false, true, false, 0, false, ""},
       refl + " TsharpMap " + o + " TpalDiffusion Tnegative"},
      {{"reflective colour feeder", kReflective, 3, 5, false, false, true, 0, false, ""},
       refl + " TsharpMap " + o + " TpalDiffusion Tnegative"},
      {{"reflective colour crop type", kReflective, 3, 5, false, false, false, 2, false, ""},
       refl + " TsharpMap " + o + " TpalDiffusion Tnegative"},
      {{"reflective gray analysis", kReflective, 2, 3, true, false, false, 0, false, ""},
       refl + " Tclip " + o + " Tnegative"},
      {{"reflective type 7", kReflective, 7, 5, false, false, false, 0, false, ""},
       refl + " " + autoSharp + " " + o + " Tnegative"},
      {{"slide bw", kSlide, 0, 5, false, false, false, 0, false, ""},
       "TmatrSlide Timtyp TsharpMap " + o + " Tthreshold Tnegative"},
      {{"slide type 1 as gray", kSlide, 1, 5, true, false, false, 0, false, ""},
       slide + " Tclip " + autoSharp + " " + o + " Tnegative"},
      {{"slide colour crop type", kSlide, 3, 5, false, false, false, 2, false, ""},
       slide + " " + autoSharp + " " + o + " TpalDiffusion Tnegative"},
      {{"negative bw", kNegative, 0, 5, false, false, false, 0, false, ""},
       "Tphoto TexposureSettings TpaperInterImage TmatrixSW Timtyp TsharpMap " + o +
           " Tthreshold Tnegative"},
      {{"negative bw second", kNegative, 0, 4, false, false, false, 0, true, ""},
       "Tphoto TexposureSettings TpaperInterImage TmatrixSW TnegRender Timtyp " + o +
           " Tthreshold Tnegative"},
      {{"negative colour second preview", kNegative, 3, 2, true, false, false, 0, true, ""},
       neg + " " + autoSharp + " Tclip " + o + " TpalDiffusion Tnegative"},
      {{"negative gray preview copy", kNegative, 2, 2, true, true, false, 0, false, ""},
       neg1 + " Tclip TsharpMap " + o + " Tnegative"},
  };
  for (const auto& [row, expected] : rows) {
    Board b({}, {}, form);
    b.engine.Startup();  // a colour scanner
    // The media switches are put as well: where the real exposure-settings
    // stage holds them, it takes the put (the adapter is ready) and restarts
    // the model, which then already sees the method switch.
    b.engine.Set(kIMxpaReady, 1);
    b.engine.Set(kIMuseNextGenPipeline, row.second ? 1 : 0);
    for (const auto& [id, on] : {std::pair{kIMxpaScanEnabled, row.media != kReflective},
                                 std::pair{kIMphotoNegativeEnabled, row.media == kNegative}}) {
      b.engine.Set(id, on ? 1 : 0);
      b.engine.CoPutValue(id, on ? 1 : 0);
    }
    b.engine.Set(kIMcopyScanEnabled, row.copyScan ? 1 : 0);
    b.engine.Set(kIMadfEnabled, row.feeder ? 1 : 0);
    b.engine.CoPutValue(kIMautoCropScanType, row.autoCropScanType);
    b.engine.CoPutValue(kIMimageType, row.type);
    b.engine.CoPutValue(kIMisPreview, row.preview ? 1 : 0);
    b.model->setState(row.state);
    PassThroughStage head(&b.board, "head");
    Transform* last = b.model->buildControlsPipe(&head);
    const std::int32_t photo = row.media == kReflective ? 0
                               : row.media == kSlide    ? 1
                               : row.second             ? 3
                                                        : 2;
    EXPECT_EQ(Walk(&head, last, name),
              realPhoto ? WithPhoto(expected, kPhotoClasses[photo]) : expected)
        << row.name;
    ASSERT_NE(b.model->photo(), nullptr) << row.name;
    EXPECT_EQ(b.model->photo()->getType(), photo) << row.name;
    b.model->setState(0);
  }
}

}  // namespace orv_test
