#pragma once
// The interfaces of the component families that the driver creates through
// the family roots of this directory.  Each is a reference-counted component
// (CreatableProtocol); the layers that implement a family (rendering, status
// interpretation, command language) append its operations here.

#include "platform/orvutils/CreatableProtocol.h"

// The renderer of a job.
class IRenderer : public com_orv_cups_tessel1_util_1_0::CreatableProtocol {
 protected:
  ~IRenderer() override {}
};

// The status interpreter of a printer.
class IStatusInterpreter : public com_orv_cups_tessel1_util_1_0::CreatableProtocol {
 protected:
  ~IStatusInterpreter() override {}
};

// The command provider that turns command keys into device bytes.
class IPDLServer : public com_orv_cups_tessel1_util_1_0::CreatableProtocol {
 protected:
  ~IPDLServer() override {}
};
