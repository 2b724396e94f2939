#pragma once
// Extraction algorithms: each turns one input band into one plane of an
// output data format (the RGBW black extraction corrects the colour plane
// too), subsampling rows and pixels and marking white rows when the plane
// view carries white flags.  The factory picks one by (black or colour,
// input pixel format, output data format); it is built on first use (thread
// safe) and read only afterwards.  Algorithms are shared objects: the caller
// releases what CreateExtractionAlgorithm gives.

#include <map>
#include <tuple>
#include <vector>

#include "driver/raster/formats/IRasterFormat.h"

class IExtractionAlgorithm {
 public:
  // Converts `band` into `views` (index 0 K, 1 colour) with the geometries
  // `infos` (K first); returns the input band's rows.  Accesses outside a
  // band raise the band's exceptions.  When `band` carries white flags, a
  // row flagged 0xFF (all its bytes the input's white) is white for every
  // plane without a scan of its own.
  virtual unsigned Extract(const ARasterBand& band, std::vector<ARasterBand>& views,
                           const std::vector<ARasterInfo>& infos, bool flag) const = 0;
  virtual int AddRef() const = 0;
  virtual int Release() const = 0;
  virtual IExtractionAlgorithm* Clone() const = 0;

 protected:
  virtual ~IExtractionAlgorithm() = default;
};

class AExtractionAlgorithm : public IExtractionAlgorithm {
 public:
  unsigned Extract(const ARasterBand&, std::vector<ARasterBand>&, const std::vector<ARasterInfo>&,
                   bool) const override {
    return 0;
  }
};

typedef IExtractionAlgorithm* (*ExtractionAlgorithmCreator)();

IExtractionAlgorithm* CreateRGB32FromRGB24ExtractionAlgorithm();
IExtractionAlgorithm* CreateRGB24FromRGB24ExtractionAlgorithm();
IExtractionAlgorithm* CreateRGB32FromRGBW32ExtractionAlgorithm();
IExtractionAlgorithm* CreateRGB24FromRGBW32ExtractionAlgorithm();
IExtractionAlgorithm* CreateRGB48FromRGB48ExtractionAlgorithm();
IExtractionAlgorithm* CreateK1FromRGBW32ExtractionAlgorithm();
IExtractionAlgorithm* CreateK8FromW8ExtractionAlgorithm();
IExtractionAlgorithm* CreateK8FromRGB24ExtractionAlgorithm();

class AExtractionAlgorithmFactory {
 public:
  enum ExtractionType { kBlackExtraction = 0, kColorExtraction = 1 };
  typedef std::tuple<ExtractionType, std::uint32_t, IRasterFormat::RasterDataFormat> Key;

  static AExtractionAlgorithmFactory& Instance();
  virtual ~AExtractionAlgorithmFactory() = default;

  void Register(const Key& key, ExtractionAlgorithmCreator creator);
  // A new algorithm for (black or colour, input pixel format, output data
  // format), or null.
  IExtractionAlgorithm* CreateExtractionAlgorithm(const IRasterFormat& input,
                                                  const IRasterFormat& output, bool black) const;
  std::size_t size() const { return fCreators.size(); }

 private:
  AExtractionAlgorithmFactory();
  std::map<Key, ExtractionAlgorithmCreator> fCreators;
};
