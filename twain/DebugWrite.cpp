#include "twain/DebugWrite.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace orv::twainsource {

namespace {

struct Name {
  unsigned code;
  const char* name;
};

constexpr Name kGroups[] = {
    {DG_CONTROL, "DG_CONTROL"}, {DG_IMAGE, "DG_IMAGE"}, {DG_AUDIO, "DG_AUDIO"}};
constexpr Name kData[] = {
    {DAT_NULL, "DAT_NULL"},
    {DAT_CAPABILITY, "DAT_CAPABILITY"},
    {DAT_EVENT, "DAT_EVENT"},
    {DAT_IDENTITY, "DAT_IDENTITY"},
    {DAT_PARENT, "DAT_PARENT"},
    {DAT_PENDINGXFERS, "DAT_PENDINGXFERS"},
    {DAT_SETUPMEMXFER, "DAT_SETUPMEMXFER"},
    {DAT_SETUPFILEXFER, "DAT_SETUPFILEXFER"},
    {DAT_STATUS, "DAT_STATUS"},
    {DAT_USERINTERFACE, "DAT_USERINTERFACE"},
    {DAT_XFERGROUP, "DAT_XFERGROUP"},
    {DAT_CALLBACK, "DAT_CALLBACK"},
    {DAT_IMAGEINFO, "DAT_IMAGEINFO"},
    {DAT_IMAGELAYOUT, "DAT_IMAGELAYOUT"},
    {DAT_IMAGEMEMXFER, "DAT_IMAGEMEMXFER"},
    {DAT_IMAGENATIVEXFER, "DAT_IMAGENATIVEXFER"},
    {DAT_IMAGEFILEXFER, "DAT_IMAGEFILEXFER"},
    {DAT_PALETTE8, "DAT_PALETTE8"},
    {DAT_SETUPFILEXFER2, "DAT_SETUPFILEXFER2"},
};
constexpr Name kMessages[] = {
    {MSG_NULL, "MSG_NULL"},
    {MSG_GET, "MSG_GET"},
    {MSG_GETCURRENT, "MSG_GETCURRENT"},
    {MSG_GETDEFAULT, "MSG_GETDEFAULT"},
    {MSG_GETFIRST, "MSG_GETFIRST"},
    {MSG_GETNEXT, "MSG_GETNEXT"},
    {MSG_SET, "MSG_SET"},
    {MSG_RESET, "MSG_RESET"},
    {MSG_QUERYSUPPORT, "MSG_QUERYSUPPORT"},
    {MSG_XFERREADY, "MSG_XFERREADY"},
    {MSG_CLOSEDSREQ, "MSG_CLOSEDSREQ"},
    {MSG_CLOSEDSOK, "MSG_CLOSEDSOK"},
    {MSG_OPENDS, "MSG_OPENDS"},
    {MSG_CLOSEDS, "MSG_CLOSEDS"},
    {MSG_USERSELECT, "MSG_USERSELECT"},
    {MSG_DISABLEDS, "MSG_DISABLEDS"},
    {MSG_ENABLEDS, "MSG_ENABLEDS"},
    {MSG_ENABLEDSUIONLY, "MSG_ENABLEDSUIONLY"},
    {MSG_PROCESSEVENT, "MSG_PROCESSEVENT"},
    {MSG_ENDXFER, "MSG_ENDXFER"},
    {MSG_INVOKE_CALLBACK, "MSG_INVOKE_CALLBACK"},
};
constexpr Name kContainers[] = {{TWON_ARRAY, "TWON_ARRAY"},
                                {TWON_ENUMERATION, "TWON_ENUMERATION"},
                                {TWON_ONEVALUE, "TWON_ONEVALUE"},
                                {TWON_RANGE, "TWON_RANGE"}};

template <std::size_t N>
const char* NameOf(const Name (&names)[N], unsigned code) {
  for (const Name& n : names) {
    if (n.code == code) return n.name;
  }
  return nullptr;
}

template <std::size_t N>
std::string Named(const Name (&names)[N], unsigned code, const char* otherwise) {
  if (const char* name = NameOf(names, code)) return name;
  char text[48];
  std::snprintf(text, sizeof(text), otherwise, code);
  return text;
}

bool Enabled() { return std::getenv("ORV_TWAIN_DEBUG") != nullptr; }

void Line(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Line(const char* format, ...) {
  if (!Enabled()) return;
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  std::fprintf(stderr, "twainsource: %s\n", text);
}

}  // namespace

void DebugWrite(const char* message) { Line("%s", message); }

void DebugMessageValue(const char* message, std::uint32_t value) {
  Line("%s, value = 0x%x", message, unsigned(value));
}

void DebugValue(const char* message, std::int32_t value) {
  Line("%s = %0x (%d)", message, unsigned(value), int(value));
}

std::string TripletText(TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG, const void* pData) {
  std::string text = "     '" + Named(kGroups, DG, "default control %d") + "'  '" +
                     Named(kData, DAT, "default data 0x%x") + "'  '" +
                     Named(kMessages, MSG, "default message 0x%x") + "'";
  if (DAT == DAT_CAPABILITY && pData != nullptr) {
    const auto* cap = static_cast<const TW_CAPABILITY*>(pData);
    char head[48];
    std::snprintf(head, sizeof(head), "         0x%04x => ", unsigned(cap->Cap));
    text += head;
    text += Named(kContainers, cap->ConType, "container, default value %d");
  }
  return text;
}

void DebugWriteTriplet(TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG, const void* pData) {
  if (!Enabled()) return;
  Line("%s", TripletText(DG, DAT, MSG, pData).c_str());
}

}  // namespace orv::twainsource
