#include "driver/raster/render/AInkoraRenderer.h"

#include "driver/model/IPrinterInformation.h"
#include "driver/pdl/PDLServer/IPDLProvider.h"

using com_orv_cups_tessel1_util_1_0::AArray;
using com_orv_cups_tessel1_util_1_0::ABuffer;
using com_orv_cups_tessel1_util_1_0::AOrvString;

namespace {
char const* const kJobBeginSequences[] = {
    "begin-job initial-reset",
    "begin-job pjl-job-header",
    "begin-job pcl-job-header",
};
}  // namespace

void AInkoraRenderer::FinalConstruct(AConstructParam* param) {
  ARenderer::FinalConstruct(param);
  fCommandProvider.reset(ACRPDLServer::Create(param->printerInformation, param->jobSettings));
}

ABuffer AInkoraRenderer::GetPDLCommandForKey(AOrvString const& key) {
  return fCommandProvider->GetPDL(key);
}

void AInkoraRenderer::SendPDLCommandToDevice(AOrvString const&, ABuffer const& bytes) {
  SendData(bytes, kCmdStateWhole);
}

IPDLProvider* AInkoraRenderer::GetPDLProvider() { return GetPrinterInfo()->GetPDLProvider(); }

void AInkoraRenderer::FillFromSequence(char const* sequence, AArray& keys) {
  GetPDLProvider()->GetCommandSequenceForKey(AOrvString(sequence), keys);
}

void AInkoraRenderer::GetJobBeginCommandKeys(AArray& out) {
  AArray keys;
  for (char const* sequence : kJobBeginSequences) {
    FillFromSequence(sequence, keys);
  }
  out.Swap(keys);
}

void AInkoraRenderer::GetJobEndCommandKeys(AArray& out) {
  AArray keys;
  FillFromSequence("end-job", keys);
  out.Swap(keys);
}

AArray const& AInkoraRenderer::GetPageBeginCommandKeys() {
  if (fPageBeginKeys.GetCount() == 0) {
    FillFromSequence("begin-page", fPageBeginKeys);
  }
  return fPageBeginKeys;
}

AArray const& AInkoraRenderer::GetPageEndCommandKeys() {
  if (fPageEndKeys.GetCount() == 0) {
    FillFromSequence("end-page", fPageEndKeys);
  }
  return fPageEndKeys;
}

void AInkoraRenderer::EmitKey(AOrvString const& key) {
  SendData(fCommandProvider->GetPDL(key), kCmdStateWhole);
}

void AInkoraRenderer::EmitCommand(CFStringRef key) { EmitKey(AOrvString(key)); }

void AInkoraRenderer::EmitCommands(AArray const& keys) {
  for (CFIndex i = 0; i < keys.GetCount(); ++i) {
    EmitKey(AOrvString(static_cast<CFStringRef>(keys.GetValue(i))));
  }
}

void AInkoraRenderer::EmitCommands(CFStringRef const* keys, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    EmitKey(AOrvString(keys[i]));
  }
}

void AInkoraRenderer::EmitCommands(AOrvString const* keys, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    EmitKey(keys[i]);
  }
}
