#pragma once
// The command provider of the TVX printers, registered as "ATVXPCLServer":
// every key of the PCL server and sixteen of its own (born-on dates, the
// media-width sensor switches, vertical flip, colour mode, resource
// packets, the KRGB and RGB data formats, the dynamic counter request,
// quiet mode, the platform configuration commands).  A switched-off
// capability or setting gives empty bytes, never an error.
//
// "pdl-born-on-date-gmt" is recognised by the born-on handler but not
// registered: no model names it.  "pdl-sliders-brindware" asks the
// resource-download framework afresh at each call for its resource, slider
// and media-signature packets and frames each packet it gets between
// "pdl-brindware-begin" and "pdl-brindware-end", the kind's template (with
// the packet size) ahead of the packet bytes; nothing when the framework
// gives no handle or no packet.
//
// Threads: the job's main thread only.

#include "driver/pdl/PDLServer/APCLServer.h"
#include "platform/provisor/Provisor.h"

class ATVXPCLServer : public APCLServer {
 public:
  ATVXPCLServer() = default;
  ~ATVXPCLServer() override;

  void RegisterHandlerFxns() override;

 public:
  // The handlers, each bound to the key it is asked for.
  ABuffer GetBornOnDateMobilePDL(const AOrvString& key);
  ABuffer GetBornOnDateInstallTimePDL(const AOrvString& key);
  ABuffer GetMediaWidthSensorOnOffPDL(const AOrvString& key);
  ABuffer GetMediaWidthSensorQuesselOnOffPDL(const AOrvString& key);
  ABuffer GetFlipVerticalPDL(const AOrvString& key);
  ABuffer GetColorModePDL(const AOrvString& key);
  ABuffer GetSlidersBrindwarePDL(const AOrvString& key);
  ABuffer GetTVXRasterDataFormatKRGBPDL(const AOrvString& key);
  ABuffer GetTVXRasterDataFormatRGBPDL(const AOrvString& key);
  ABuffer GetDynamicCounterValuePDL(const AOrvString& key);
  ABuffer GetQuietModePDL(const AOrvString& key);

  // The framework's record for the job: slider levels outside -50..50 as 0.
  TPVConfiguration GetResourceConfiguration() const;

 private:
  ABuffer SensorOnOff(const AOrvString& key, const char* on, const char* off);
};
