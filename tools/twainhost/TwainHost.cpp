/*
 * Drives one scan through a TWAIN source in a fixed order: open, set the capabilities, enable,
 * wait for the ready callback, transfer, end the transfer, disable, close. Session makes the calls
 * and prints them with their answers to one stream. A failing step cuts its own phase short, but
 * whatever was opened or enabled is still closed or disabled, and the failure surfaces as exit
 * status 1. ParseHostOptions comes first and refuses combinations the session could not carry out.
 */
#include "tools/twainhost/TwainHost.h"

#include "platform/twain/TwainCapability.h"
#include "platform/twain/TwainNames.h"
#include "tools/common/Arguments.h"
#include "tools/twainhost/SourceManager.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <utility>

namespace orv::twainhost {

namespace {

// A code's name, else "<kind> <number>".
std::string Named(const char* name, const char* kind, unsigned value) {
  return name != nullptr ? name : std::string(kind) + " " + std::to_string(value);
}

std::string DgName(TW_UINT32 dg) { return Named(twain::DataGroupName(dg), "DG", dg); }
std::string DatName(TW_UINT16 dat) { return Named(twain::DataTypeName(dat), "DAT", dat); }
std::string MsgName(TW_UINT16 msg) { return Named(twain::MessageName(msg), "MSG", msg); }
std::string ResultName(TW_UINT16 rc) { return Named(twain::ReturnCodeName(rc), "TWRC", rc); }

class Session {
 public:
  // Building fHost loads the source's executable, so Run has to ask Loaded() before its first
  // call. The options are kept by reference and must outlive the session.
  Session(const HostOptions& options, std::FILE* out)
      : fOptions(options), fOut(out), fHost(options.source) {}

  int Run() {
    if (!fHost.Loaded()) {
      std::fprintf(fOut, "orv-twainhost: %s\n", fHost.Error().c_str());
      return 1;
    }
    TW_IDENTITY identity{};
    // A source that did not open is not closed either; from here on every path goes through
    // MSG_CLOSEDS.
    if (Call(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &identity) != TWRC_SUCCESS) return 1;
    // ProductName starts with its length byte, read as unsigned because a negative precision would
    // make printf ignore the limit and run on to a null.
    std::fprintf(fOut, "  source %.*s\n", int(std::uint8_t(identity.ProductName[0])),
                 identity.ProductName + 1);
    // The chain stops at the first refusal, so no scan starts with a setting the source did not
    // take.
    const bool image = Set(ICAP_XFERMECH, TWTY_UINT16, fOptions.mechanism) &&
                       Set(ICAP_PIXELTYPE, TWTY_UINT16, TWPT_GRAY) &&
                       Set(ICAP_XRESOLUTION, TWTY_FIX32, kResolution) &&
                       Set(ICAP_YRESOLUTION, TWTY_FIX32, kResolution) && Scan();
    TW_IDENTITY closed{};
    // Kept in a variable of its own so that the source is closed even when `image` is false;
    // inside the && below the call would be skipped.
    const bool closes = Call(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &closed) == TWRC_SUCCESS;
    return image && closes ? 0 : 1;
  }

 private:
  // Calls the source and prints the triplet, its result and, after a
  // failure, the condition code.
  TW_UINT16 Call(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data) {
    const TW_UINT16 rc = fHost.Call(dg, dat, msg, data);
    std::fprintf(fOut, "%s %s %s: %s", DgName(dg).c_str(), DatName(dat).c_str(),
                 MsgName(msg).c_str(), ResultName(rc).c_str());
    if (rc == TWRC_FAILURE) {
      // Asked straight after the failure, before another operation can replace the source's
      // condition code, and through fHost so that it prints no triplet of its own.
      const TW_UINT16 code = fHost.Status();
      if (code != 0xffff) std::fprintf(fOut, " (condition code %u)", unsigned(code));
    }
    std::fprintf(fOut, "\n");
    return rc;
  }

  bool Set(TW_UINT16 cap, TW_UINT16 type, TW_UINT32 value) {
    // SetupOneValue gives the capability its container, which stays ours: it is freed after the
    // call whether or not the source accepted the value.
    TW_CAPABILITY capability{cap, TWON_ONEVALUE, nullptr};
    if (twain::SetupOneValue(&capability, type, value) != 0) return false;
    std::fprintf(fOut, "  capability 0x%04x = %u\n", unsigned(cap), unsigned(value));
    const TW_UINT16 rc = Call(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &capability);
    twain::FreeContainer(&capability);
    return rc == TWRC_SUCCESS;
  }

  // Runs the run loop until the source calls back; its message, or 0 when
  // none came within the wait.
  TW_UINT16 WaitForCallback() {
    // The number of calls already consumed is also the index of the next one: with 2 seen, the
    // wait is for a length of 3 and entry 2 is read. Advancing by one hands out two calls that
    // arrived together one at a time.
    const std::size_t seen = fCallbacks;
    if (!fHost.WaitForCalls(seen + 1, CallbackWaitSeconds())) {
      std::fprintf(fOut, "DSM_Entry: no callback\n");
      return 0;
    }
    const SourceManagerCall call = SourceManagerCalls()[seen];
    fCallbacks = seen + 1;
    std::fprintf(fOut, "DSM_Entry %s %s %s: %s\n", DgName(call.dg).c_str(),
                 DatName(call.dat).c_str(), MsgName(call.msg).c_str(),
                 MsgName(call.callbackMessage).c_str());
    return call.callbackMessage;
  }

  bool Scan() {
    // Counted before MSG_ENABLEDS because the source may call back while that call is still
    // running; calls from before it are passed over.
    fCallbacks = SourceManagerCalls().size();
    // Neither shows the source's own interface nor makes it modal, and gives no parent window.
    TW_USERINTERFACE ui{TWAIN_FALSE, TWAIN_FALSE, nullptr};
    if (Call(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui) != TWRC_SUCCESS) return false;
    bool done = false;
    if (WaitForCallback() == MSG_XFERREADY) {
      // A transfer that failed is ended too: the image it leaves pending
      // is dropped as after one that came.
      const bool image = Transfer();
      TW_PENDINGXFERS pending{};
      bool ended = Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending) == TWRC_SUCCESS;
      if (ended) std::fprintf(fOut, "  pending %u\n", unsigned(pending.Count));
      // Count is what the source still holds after this image. With images left it is reset and no
      // close request is awaited; with 0 the request is expected and its absence fails the scan.
      if (ended && pending.Count != 0) {
        // One image is all this session takes.
        ended = Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending) == TWRC_SUCCESS;
      } else if (ended) {
        // The last image taken, the source asks to be closed.
        ended = WaitForCallback() == MSG_CLOSEDSREQ;
      }
      done = image && ended;
    }
    // Reached without a ready callback too, since the source was enabled above.
    const bool disabled = Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui) == TWRC_SUCCESS;
    return done && disabled;
  }

  bool Transfer() {
    TW_IMAGEINFO info{};
    if (Call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info) != TWRC_SUCCESS) return false;
    std::fprintf(fOut, "  image %d x %d, %d bits per pixel, %d dpi\n", int(info.ImageWidth),
                 int(info.ImageLength), int(info.BitsPerPixel), int(info.XResolution.Whole));
    switch (fOptions.mechanism) {
      case TWSX_MEMORY:
        return Memory(info);
      case TWSX_FILE:
        return File();
      default:
        return Native();
    }
  }

  bool Memory(const TW_IMAGEINFO& info) {
    // Rows padded to 4 bytes, as the source lays them out.
    const std::size_t rowBytes = (std::size_t(info.ImageWidth) * info.BitsPerPixel + 31) / 32 * 4;
    // At least one byte, so that a reported width of 0 still leaves a buffer to point at.
    std::vector<std::uint8_t> strip(std::max<std::size_t>(1, rowBytes * kStripRows));
    std::ofstream image;
    if (!fOptions.out.empty()) image.open(fOptions.out, std::ios::binary | std::ios::trunc);
    for (;;) {
      TW_IMAGEMEMXFER memory{};
      // The application owns the buffer and passes a plain pointer, so the same strip is filled
      // anew in each round.
      memory.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
      memory.Memory.Length = TW_UINT32(strip.size());
      memory.Memory.TheMem = strip.data();
      const TW_UINT16 rc = Call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &memory);
      // TWRC_SUCCESS means more strips follow, TWRC_XFERDONE that this was the last. The last one
      // carries rows too, so it is written before the loop ends: 150 rows come as 64, 64 and 22.
      if (rc != TWRC_SUCCESS && rc != TWRC_XFERDONE) return false;
      std::fprintf(fOut, "  strip rows %u from %u, %u bytes of %u a row\n", unsigned(memory.Rows),
                   unsigned(memory.YOffset), unsigned(memory.BytesWritten),
                   unsigned(memory.BytesPerRow));
      // Capped at the buffer's size, so a larger reported count cannot make the write read past
      // it.
      const std::size_t written = std::min<std::size_t>(memory.BytesWritten, strip.size());
      image.write(reinterpret_cast<const char*>(strip.data()), std::streamsize(written));
      if (rc == TWRC_XFERDONE) break;
    }
    return !image.is_open() || bool(image.flush());
  }

  bool Native() {
    TW_HANDLE handle = nullptr;
    const TW_UINT16 rc = Call(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &handle);
    if (!Transferred(rc) || handle == nullptr) return false;
    // The source's handle: the data's address, then its size.
    const auto* block = reinterpret_cast<const std::int64_t*>(handle);
    const char* data = *reinterpret_cast<char* const*>(handle);
    // A negative size is taken as 0 rather than turned into a huge unsigned one.
    const std::size_t size = block[1] > 0 ? std::size_t(block[1]) : 0;
    std::fprintf(fOut, "  picture of %zu bytes\n", size);
    bool kept = true;
    if (!fOptions.out.empty()) {
      std::ofstream image(fOptions.out, std::ios::binary | std::ios::trunc);
      image.write(data, std::streamsize(size));
      // A failed open or write leaves the stream in a failed state, so either shows here and fails
      // the transfer.
      kept = bool(image.flush());
    }
    // The handle has passed to the application, which frees it once the data has been written.
    std::free(handle);
    return kept;
  }

  bool File() {
    TW_SETUPFILEXFER setup{};
    // The name is a length byte and up to 255 bytes. ParseHostOptions refuses longer ones, so the
    // cap cuts nothing from options it has accepted.
    const std::size_t length = std::min<std::size_t>(fOptions.out.size(), 255);
    setup.FileName[0] = char(length);
    std::memcpy(setup.FileName + 1, fOptions.out.data(), length);
    setup.Format = TWFF_TIFF;
    if (Call(DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &setup) != TWRC_SUCCESS) return false;
    // The transfer itself carries no data; the destination is the one set just before, so the
    // setup has to succeed first.
    return Transferred(Call(DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, nullptr));
  }

  // A native or file transfer's result when the image came: TWRC_XFERDONE,
  // or TWRC_SUCCESS, which Scanwise answers.
  static bool Transferred(TW_UINT16 rc) { return rc == TWRC_XFERDONE || rc == TWRC_SUCCESS; }

  const HostOptions& fOptions;
  std::FILE* fOut;
  SourceManager fHost;
  // How many entries of the DSM_Entry list this session has passed over or consumed.
  std::size_t fCallbacks = 0;
};

}  // namespace

std::string ParseHostOptions(const std::vector<std::string>& arguments, HostOptions& options) {
  options = HostOptions();
  orv::tools::Arguments table;
  table.Text("--source", options.source)
      .Text("--out", options.out)
      .Value("--mech", [&options](const std::string& value) -> std::string {
        static const std::pair<const char*, TW_UINT16> kMechanisms[] = {
            {"native", TWSX_NATIVE}, {"memory", TWSX_MEMORY}, {"file", TWSX_FILE}};
        for (const auto& [name, mechanism] : kMechanisms) {
          if (value == name) {
            options.mechanism = mechanism;
            return {};
          }
        }
        return "--mech is native, memory or file";
      });
  // The checks below join several options, so they wait until the whole line is parsed and do not
  // depend on its order.
  if (const orv::tools::Fault fault = table.Parse(arguments)) return fault.message;
  if (options.source.empty()) return "--source PATH is needed";
  if (options.mechanism == TWSX_FILE && options.out.empty()) return "--mech file needs --out FILE";
  if (options.out.size() > 255) return "--out: a name of at most 255 bytes";
  return "";
}

double CallbackWaitSeconds() {
  const char* text = std::getenv("ORV_TWAINHOST_WAIT_MS");
  if (text != nullptr && *text != '\0') {
    char* end = nullptr;
    const long ms = std::strtol(text, &end, 10);
    // The whole text must be a positive number: "30000" gives 30 s, while "5s", "0" and "-1" fall
    // through to the default.
    if (*end == '\0' && ms > 0) return double(ms) / 1000;
  }
  return 600;
}

// The Session is a temporary, so the source's library is closed before the status is returned.
int RunHost(const HostOptions& options, std::FILE* out) { return Session(options, out).Run(); }

}  // namespace orv::twainhost
