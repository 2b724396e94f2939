#include "driver/io/AIOInterface.h"

using com_orv_cups_tessel1_util_1_0::ABucket;
using com_orv_cups_tessel1_util_1_0::AOrvString;

AIOInterface::~AIOInterface() {
  if (fNext != nullptr) fNext->Release();
}

void AIOInterface::FinalConstruct(AConstructParam* param) {
  fStatusInterpreter = param->statusInterpreter;
  fConnection = param->connection;
}

void AIOInterface::Finalize() {
  if (IOIsOpen()) CloseIO();
}

void AIOInterface::OpenIO(ABucket& parameters) {
  if (fNext != nullptr) fNext->OpenIO(parameters);
  fOpen.store(true);
}

void AIOInterface::CloseIO() {
  fOpen.store(false);
  if (fNext != nullptr) fNext->CloseIO();
}

void AIOInterface::FlushIO(bool final) {
  if (fNext != nullptr) fNext->FlushIO(final);
}

void AIOInterface::AbortIO() {
  if (fNext != nullptr) fNext->AbortIO();
}

void AIOInterface::ToDevice(const char* bytes, unsigned long length, CmdState state) {
  if (fNext != nullptr) fNext->ToDevice(bytes, length, state);
}

PelvanoError AIOInterface::FromDevice(char* buffer, unsigned long* length) {
  return fNext != nullptr ? fNext->FromDevice(buffer, length) : 0;
}

void AIOInterface::OnCancelPrinting(bool ioBlocked) {
  if (fNext != nullptr) fNext->OnCancelPrinting(ioBlocked);
}

bool AIOInterface::IOIsOpen() const { return fOpen.load(); }

bool AIOInterface::HasInternalBuffering() const {
  return fNext != nullptr ? fNext->HasInternalBuffering() : false;
}

void AIOInterface::SetNextInterface(IIOInterface* next) {
  if (next != nullptr) next->Retain();
  IIOInterface* old = fNext;
  fNext = next;
  if (old != nullptr) old->Release();
}

IIOInterface* AIOInterface::GetNextInterface() const { return fNext; }

unsigned long AIOInterface::GetWriteTimeout() const {
  return fNext != nullptr ? fNext->GetWriteTimeout() : 0xFFFFFFFFul;
}

unsigned long AIOInterface::GetWriteTryCount() const {
  return fNext != nullptr ? fNext->GetWriteTryCount() : 1;
}

unsigned long AIOInterface::GetMinIOBufferSize() const {
  return fNext != nullptr ? fNext->GetMinIOBufferSize() : 1;
}

unsigned long AIOInterface::GetMaxIOBufferSize() const {
  return fNext != nullptr ? fNext->GetMaxIOBufferSize() : 4096;
}

unsigned long AIOInterface::GetCommunicationTimeout() const {
  return fNext != nullptr ? fNext->GetCommunicationTimeout() : 180000000ul;
}

unsigned long AIOInterface::GetReservedBufferSize() const {
  return fNext != nullptr ? fNext->GetReservedBufferSize() : 16;
}

unsigned long AIOInterface::GetReservedBytesNumberToSendAfterTimeout() const {
  return fNext != nullptr ? fNext->GetReservedBytesNumberToSendAfterTimeout() : 1;
}

void AIOInterface::ReadDeviceStatus(AOrvString& status) {
  if (fNext != nullptr) fNext->ReadDeviceStatus(status);
}

void AIOInterface::GetPenAlignmentValuesFromPrinter(IPenAlignment* alignment) {
  if (fNext != nullptr) fNext->GetPenAlignmentValuesFromPrinter(alignment);
}
