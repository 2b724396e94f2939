#pragma once
// The stage framework. Every image-processing step is a stage (Transform),
// chained into a pipe from a source through software stages to a
// destination, and run by pulling: the last stage is asked for lines, each
// stage asks its upstream stage for what it needs. Initialisation and
// termination travel the same way, so each stage learns its input's
// geometry and format (TransformMap) before it decides its own.
//
// Pull protocol, through the base:
//   connectInput  links a stage to its upstream stage.
//   init          preInit (last stage to head), then upstream init, the
//                 upstream's output map copied into this stage's input and
//                 output maps, then postInit (head to last stage); a
//                 non-zero result stops the postInit calls below it.
//   getImage      *count lines wanted into a Tbuffer over the stage's
//                 output map; preGetImage, the upstream's getImage into the
//                 same buffer, postGetImage. On return *count holds the
//                 lines delivered (0: no more). A negative count gives 22. A
//                 software stage in bypass forwards the request upstream.
//   term          preTerm, upstream term, the height that really came
//                 through carried down, postTerm; every postTerm runs.
// Results are 16-bit engine errors (scanner/services/KivraErrors.h): 0
// success, kOutOfMemory, kWriteFailed (a write failed), kProgrammer (an
// invalid argument); stages add their own.
//
// Hardware delegation: the scanner's source stage offers the control of
// each hardware stage (TransformHW::getControl) to the software stages in
// pipe order (delegateToHW, answering a Delegation): kControlTaken the
// control goes no further, kControlPassedOn it passes on, kNegotiationEnds
// the negotiation ends. A stage that takes a control clears its pending
// flag and usually sets its bypass flag. compressionSpecs answers alike.
//
// Every stage is a board participant. Stages, their upstream and
// downstream links and the board are used on the main thread only; the
// process-wide disk reservation is atomic. The image model owns the stages;
// the links are not owned.

#include "platform/win32compat/Win32Text.h"
#include "scanner/pipeline/Collab.h"
#include "scanner/pipeline/TransformMap.h"
#include "scanner/services/KivraErrors.h"

#include <cstdint>
#include <memory>

class Tbuffer;
class TIFFFile;
class TscanControl;
class TcompressionControl;
struct Tpixel;
struct Tpalette;

class Transform : public cCollaborator {
 public:
  // The answers of delegateToHW and compressionSpecs.
  enum Delegation : std::int16_t {
    kControlTaken = 1,     // the control goes no further
    kControlPassedOn = 2,  // it passes on to the next stage
    kNegotiationEnds = 3,  // the negotiation ends
  };

  explicit Transform(cCollabMap* board);
  // Closes any open dumps and leaves the board.
  ~Transform() override;

  virtual std::int16_t connectInput(Transform* upstream);
  virtual std::int16_t init();
  virtual std::int16_t getImage(std::int32_t* count, Tbuffer* out);
  virtual std::int16_t term();
  virtual TransformMap* getOutputMap();
  // kControlPassedOn.
  virtual std::int16_t delegateToHW(TscanControl* control);
  // kControlPassedOn.
  virtual std::int16_t compressionSpecs(TcompressionControl* control);
  // Copies the upstream's output map into both maps, then the downstream's
  // calcMap (0 at the last stage).
  virtual std::int16_t calcMap();
  // The upstream's figures (0 at the head).
  virtual std::int64_t memoryUsePerLine();
  virtual std::int64_t memoryUseFixed();
  // The pixel at the pixel's x and y in this stage's output: the upstream's
  // answer (0 at the head: the pipe cannot give it).
  virtual std::int16_t getPixel(Tpixel& pixel);
  // The display palette, kept downstream (0 at the last stage).
  virtual std::int16_t getAnimTable(Tpalette** palette);
  virtual std::int16_t putAnimTable(Tpalette* palette);
  virtual void PublishAndOrSubscribe();
  virtual void UnPublishAndUnSubscribe();
  // The process-wide disk reservation.
  virtual std::uint64_t reservedDiskSpace();
  virtual void resetReservedDiskSpace();
  virtual std::int16_t preInit();
  virtual std::int16_t postInit();
  virtual std::int16_t preGetImage(std::int32_t* count, Tbuffer* out);
  virtual std::int16_t postGetImage(std::int32_t* count, Tbuffer* out);
  virtual std::int16_t preTerm();
  virtual std::int16_t postTerm();
  // Whether a file of the map's size fits at the path (kind 1: debug and
  // work images, 2: spool and raw files): always true.
  virtual bool IsDiskSpace(const char* path, const TransformMap& map, int kind);

  // Debug image dumps: TIFF files of the lines a stage pulled (Src) and
  // delivered (Dst), switched by registry values (see
  // docs/debug-dumps.md), written only in the pass modes of the activity
  // mask and only by stages with a debug name.
  virtual std::int16_t DebugGetImageSrc(std::int32_t count, Tbuffer* lines);
  virtual std::int16_t DebugGetImageSrc(std::int32_t count, const std::uint8_t* lines);
  virtual std::int16_t DebugGetImageDst(std::int32_t count, Tbuffer* lines);
  virtual std::int16_t DebugGetImageDst(std::int32_t count, const std::uint8_t* lines);
  // Whether the switch of `kind` is on for the stage `name`, and `enabled`.
  virtual bool DebugCheck(const char* name, const char* kind, bool enabled);
  // The scanner's debug number `name` in the registry; 0 when it is
  // missing or not a number.
  static std::uint32_t DebugNumber(const char* name);
  virtual std::int16_t DebugCreateFile(const char* path, std::unique_ptr<TIFFFile>& file,
                                       std::int32_t* linesWritten, const TransformMap& map,
                                       std::int16_t samples);
  virtual std::int16_t DebugGetImageFile(std::int32_t count, const std::uint8_t* lines,
                                         const char* path, std::unique_ptr<TIFFFile>& file,
                                         std::int32_t* linesWritten, const TransformMap& map);
  virtual std::int16_t DebugTermFile(const char* path, std::unique_ptr<TIFFFile>& file,
                                     std::int32_t* linesWritten, const TransformMap& map);
  virtual std::int16_t DebugInit();
  virtual void DebugActivity(std::uint32_t mask);
  virtual std::int16_t DebugTerm();
  // Appends to the debug log when it is enabled and has a path.
  virtual void DebugPrint(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // The local date and time as the asctime text (with its line end).
  static CString formatMDYString();

  std::uint8_t fBypass = 0;          // the input passes through untouched this pass
  std::int32_t fLinesDelivered = 0;  // lines handed down this pass (software stages)
  std::uint64_t fReservedDisk = 0;   // this stage's share of the process-wide reservation
  TransformMap fInputMap;
  TransformMap fOutputMap;
  Transform* fUpstream = nullptr;
  Transform* fDownstream = nullptr;
  std::uint8_t fPending = 0;   // work of its own left in software (the software-active flag)
  std::uint8_t fHardware = 0;  // a hardware stage

 protected:
  static constexpr int kPathSize = 260;
  static constexpr int kNameSize = 48;

  struct Dump {
    // Made and ended where TIFFFile is complete (Transform.cpp), so a stage
    // holding one need not see it.
    Dump();
    ~Dump();
    std::unique_ptr<TIFFFile> file;
    char path[kPathSize] = {};
    std::int32_t linesWritten = 0;
    bool enabled = true;
  };

  // Adds to this stage's and the process-wide disk reservation.
  void reserveDiskSpace(std::uint64_t bytes);
  // The first "<folder>/<name><suffix>NNNN.tif" (NNNN from 0000) at which
  // no file exists, else number 0 with its old file deleted; then creates
  // the folder. The folder's creation result.
  bool DebugGetFilename(const char* folder, const char* name, const char* suffix, char* out);

  char fDebugLogPath[kPathSize] = {};
  bool fDebugLogEnabled = false;
  std::int16_t fLastDebugResult = 0;
  char fDebugName[kNameSize] = {};
  char fDebugFolder[kPathSize] = {};
  std::uint32_t fDebugActivity = 3;
  Dump fInputDump;
  Dump fOutputDump;
};

// A software stage.
class TransformSW : public Transform {
 public:
  explicit TransformSW(cCollabMap* board);
  // 22 for a negative count or no buffer.
  std::int16_t postGetImage(std::int32_t* count, Tbuffer* out) override;
  std::int16_t postTerm() override;
};

// A hardware stage: its work is done by the scanner (the device layer
// defines them).
class TransformHW : public Transform {
 public:
  explicit TransformHW(cCollabMap* board);
  ~TransformHW() override;
  // The control this stage offers for the scan (none: the base).
  virtual TscanControl* getControl();
};

// A walker over one run of stages of the same kind (hardware or software)
// as its start stage.
class TransformIterator {
 public:
  explicit TransformIterator(Transform* start);
  virtual ~TransformIterator();

  // Upstream (downstream) from the start while the stages are of the
  // start's kind; the current stage follows; the last reached.
  virtual Transform* head();
  virtual Transform* tail();
  // One step up (down) when that neighbour is of the start's kind, else
  // none.
  virtual Transform* prev();
  virtual Transform* next();
  virtual Transform* current();
  // The pipe's first stage when it is a hardware stage, else none (the
  // current stage is the first stage either way).
  virtual Transform* hardwareHead();
  // The first software stage after the hardware run at the pipe's head
  // (it becomes start and current); none when there is none.
  virtual Transform* softwareHead();

 private:
  Transform* fStart;
  Transform* fCurrent;
};
