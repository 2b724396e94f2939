/*
 * Turns command keys into bytes and sends them, one command per key. FinalConstruct has to run
 * first, because it creates the provider that EmitKey and GetPDLCommandForKey read. Key lists come
 * from the printer model through FillFromSequence; the EmitCommands overloads pass them key by key
 * to EmitKey, which sends through the base's SendData.
 */
#include "driver/raster/render/AInkoraRenderer.h"

#include "driver/model/IPrinterInformation.h"
#include "driver/pdl/PDLServer/IPDLProvider.h"

using com_orv_cups_tessel1_util_1_0::AArray;
using com_orv_cups_tessel1_util_1_0::ABuffer;
using com_orv_cups_tessel1_util_1_0::AOrvString;

namespace {
const char* const kJobBeginSequences[] = {
    "begin-job initial-reset",
    "begin-job pjl-job-header",
    "begin-job pcl-job-header",
};
}  // namespace

void AInkoraRenderer::FinalConstruct(AConstructParam* param) {
  ARenderer::FinalConstruct(param);
  fCommandProvider.reset(ACRPDLServer::Create(param->printerInformation, param->jobSettings));
}

ABuffer AInkoraRenderer::GetPDLCommandForKey(const AOrvString& key) {
  return fCommandProvider->GetPDL(key);
}

void AInkoraRenderer::SendPDLCommandToDevice(const AOrvString&, const ABuffer& bytes) {
  SendData(bytes, kCmdStateWhole);
}

IPDLProvider* AInkoraRenderer::GetPDLProvider() { return GetPrinterInfo()->GetPDLProvider(); }

void AInkoraRenderer::FillFromSequence(const char* sequence, AArray& keys) {
  GetPDLProvider()->GetCommandSequenceForKey(AOrvString(sequence), keys);
}

void AInkoraRenderer::GetJobBeginCommandKeys(AArray& out) {
  // Collected in a local so that a throw from a later sequence leaves the caller's `out`
  // untouched. The three sequences share this array, so each lookup has to add its keys behind the
  // earlier ones.
  AArray keys;
  for (const char* sequence : kJobBeginSequences) {
    FillFromSequence(sequence, keys);
  }
  out.Swap(keys);
}

void AInkoraRenderer::GetJobEndCommandKeys(AArray& out) {
  AArray keys;
  FillFromSequence("end-job", keys);
  out.Swap(keys);
}

const AArray& AInkoraRenderer::GetPageBeginCommandKeys() {
  // The returned reference is to the member itself, so a filled list serves every later page
  // without another lookup and stays valid as long as the renderer.
  if (fPageBeginKeys.GetCount() == 0) {
    FillFromSequence("begin-page", fPageBeginKeys);
  }
  return fPageBeginKeys;
}

const AArray& AInkoraRenderer::GetPageEndCommandKeys() {
  if (fPageEndKeys.GetCount() == 0) {
    FillFromSequence("end-page", fPageEndKeys);
  }
  return fPageEndKeys;
}

void AInkoraRenderer::EmitKey(const AOrvString& key) {
  SendData(fCommandProvider->GetPDL(key), kCmdStateWhole);
}

void AInkoraRenderer::EmitCommand(CFStringRef key) { EmitKey(AOrvString(key)); }

void AInkoraRenderer::EmitCommands(const AArray& keys) {
  for (CFIndex i = 0; i < keys.GetCount(); ++i) {
    EmitKey(AOrvString(static_cast<CFStringRef>(keys.GetValue(i))));
  }
}

void AInkoraRenderer::EmitCommands(const CFStringRef* keys, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    EmitKey(AOrvString(keys[i]));
  }
}

void AInkoraRenderer::EmitCommands(const AOrvString* keys, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    EmitKey(keys[i]);
  }
}
