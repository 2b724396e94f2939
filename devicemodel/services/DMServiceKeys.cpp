#include "devicemodel/services/DMServiceKeys.h"

const char* const kURIProp = "URI";
const char* const kDeviceClassProp = "deviceClass";
const char* const kDeviceNameProp = "deviceName";
const char* const kModelNameProp = "modelName";
const char* const kVendorNameProp = "vendorName";
const char* const kConnectionTypeProp = "connectionType";
const char* const kServiceNameProp = "serviceName";
const char* const kParamsProp = "params";
const char* const kURIConnectionType = "URIConnectionType";

const char* const kSerialNumberParam = "SerialNumber";
const char* const kIPAddressParam = "IPAddress";
const char* const kIPPortParam = "IPPort";
const char* const kMACAddressParam = "MACAddress";
const char* const kInterfaceNumberParam = "InterfaceNumber";
const char* const kRendezvousAddressParam = "RendezvousAddress";
const char* const kAllIPAddressesParam = "AllIPAddresses";
const char* const kRendezvousDomainParam = "RendezvousDomain";

const char* const kUSBConnectionType = "USB";
const char* const kRendezvousConnectionType = "Rendezvous";
const char* const kBluetoothConnectionType = "Bluetooth";
const char* const kORVIPConnectionType = "ORVIP";
const char* const kSocketConnectionType = "IP";
const char* const kIPPConnectionType = "IPP";
const char* const kLPDConnectionType = "LPD";
const char* const kAppleTalkConnectionType = "AppleTalk";

const char* const kPrinterDeviceClass = "com.orv.printer";

const char* const kDMInterfaceOID = "1.3.6.1.2.1.4.20.1.2.";
const char* const kDMMacAddressOID = "1.3.6.1.2.1.2.2.1.6.";
const char* const kDeviceSerialOID = "1.3.6.1.4.1.32473.1.1.0";
const char* const kDeviceNameOID = "1.3.6.1.2.1.1.5.0";

const char* const kDMErrorCode = "DMErrorCode";
const char* const kDMErrorDescription = "DMErrorDescription";

const char* const kDMORVIPVersion = "v";
const char* const kDMORVIPModelName = "model";
const char* const kDMORVIPMacAddress = "mac";
const char* const kDMORVIPInterfaceID = "ifid";
