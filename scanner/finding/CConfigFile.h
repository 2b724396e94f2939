#pragma once
// The per-model tuning of the finders: a line-oriented text, from the
// scanner profile (parameter 77, the SPF-RCF block) or else from
// orvLegacy.rcf in the scanner support folder's Support subfolder. Update
// rereads it at every run and publishes parameters 37-44. The records and
// lists live as long as this object; the pointers published stay valid
// until it goes.
//
// The text: lines end with a line feed (a carriage return before it is not
// part of the line) and hold at most 254 characters (a longer one ends the
// reading); the first begins with "VardeenConfig"; a line under 4
// characters or not starting with '>' is a comment; ">M scanner adapter"
// opens a section for those models (exact, case-sensitive), and records
// apply only inside one.

#include "scanner/finding/DebugLog.h"
#include "scanner/finding/cDataCollab.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orv::finding {

struct GammaRecord {
  std::uint8_t gammaValid = 0;
  float gammaBoost = 0.0f;
  float gammaSecond = 0.0f;
};

struct LidRecord {
  std::int32_t lidMethod = 0;  // 1 the new method, below 1 the legacy one
  char lidText[256] = {};      // what follows the record's first 'P'
};

struct sFillAreaDescr {
  std::int32_t media = 0;  // 1 'X', 2 'M', 3 'S', 4 'L', 0 any other letter
  float left = 0.0f;       // inches
  float top = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  std::uint8_t fillLevel = 0;
};

// A descriptor's seven values, each an integer or a float by its kind.
union DescrValue {
  std::int32_t i;
  float f;
};

struct STMAIDDescr {
  char kind = 0;  // 'B', 'F', 'H', 'L'
  DescrValue value[7] = {};
};

struct STMALayoutDescr {
  char kind = 0;  // 'G', 'P', 'W'
  DescrValue value[7] = {};
};

class CConfigFileBase {
 public:
  // The scanner support folder followed by "/Support/"; returns 0.
  static std::int32_t GetLaunchPath(std::string& path, std::int32_t flag = 0);
};

class CConfigFile : public cDataCollab, public CConfigFileBase {
 public:
  static constexpr std::size_t kMaxLine = 254;

  CConfigFile();

  // Resets the records, reads the text and publishes the parameters.
  void Update();
  void ReadConfigFile();
  // Reads a text (the block's or the file's).
  void ReadConfigText(const std::string& text);

  const GammaRecord& gamma() const { return m_gamma; }
  std::int32_t slideEnergyThreshold() const { return m_slideEnergyThreshold; }
  std::int32_t templateThreshold() const { return m_templateThreshold; }
  const std::vector<sFillAreaDescr>& fillAreas() const { return m_fillAreas; }
  const std::vector<STMAIDDescr>& templateIds() const { return m_templateIds; }
  const std::vector<STMALayoutDescr>& templateLayouts() const { return m_templateLayouts; }
  bool configApplied() const { return m_configApplied != 0; }
  const LidRecord& lid() const { return m_lid; }

 private:
  void Reset();
  void ApplyRecord(const std::string& line);

  GammaRecord m_gamma;
  std::int32_t m_slideEnergyThreshold = 250;
  std::int32_t m_templateThreshold = 80;
  std::vector<sFillAreaDescr> m_fillAreas;
  std::vector<STMAIDDescr> m_templateIds;
  std::vector<STMALayoutDescr> m_templateLayouts;
  std::uint8_t m_configApplied = 0;
  LidRecord m_lid;
  DebugLog m_configLog;
  // Noted when reading starts.
  std::string m_scannerModel;
  std::string m_xpaModel;
  std::uint8_t m_lidLevel = 0;
  bool m_inSection = false;
};

// Reads a whole file of at most `limit` bytes (links refused); false when
// it cannot be read or is larger.
bool ReadWholeFile(const std::string& path, std::size_t limit, std::vector<std::uint8_t>& out);

}  // namespace orv::finding
