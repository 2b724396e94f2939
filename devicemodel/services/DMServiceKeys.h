#pragma once
// The names a service record keeps its properties under, the connection
// parameters, the connection types and the query keys of the "orvip" URI
// form, as the framework exports them.

// Record properties.
extern const char* const kURIProp;             // "URI"
extern const char* const kDeviceClassProp;     // "deviceClass"
extern const char* const kDeviceNameProp;      // "deviceName"
extern const char* const kModelNameProp;       // "modelName"
extern const char* const kVendorNameProp;      // "vendorName"
extern const char* const kConnectionTypeProp;  // "connectionType"
extern const char* const kServiceNameProp;     // "serviceName"
extern const char* const kParamsProp;          // "params"
// The scheme table's entry for the connection type.
extern const char* const kURIConnectionType;  // "URIConnectionType"

// Connection parameters (the entries of "params").
extern const char* const kSerialNumberParam;       // "SerialNumber"
extern const char* const kIPAddressParam;          // "IPAddress"
extern const char* const kIPPortParam;             // "IPPort"
extern const char* const kMACAddressParam;         // "MACAddress"
extern const char* const kInterfaceNumberParam;    // "InterfaceNumber"
extern const char* const kRendezvousAddressParam;  // "RendezvousAddress"
extern const char* const kAllIPAddressesParam;     // "AllIPAddresses"
extern const char* const kRendezvousDomainParam;   // "RendezvousDomain"

// Connection types.
extern const char* const kUSBConnectionType;         // "USB"
extern const char* const kRendezvousConnectionType;  // "Rendezvous"
extern const char* const kBluetoothConnectionType;   // "Bluetooth"
extern const char* const kORVIPConnectionType;       // "ORVIP"
extern const char* const kSocketConnectionType;      // "IP"
extern const char* const kIPPConnectionType;         // "IPP"
extern const char* const kLPDConnectionType;         // "LPD"
extern const char* const kAppleTalkConnectionType;   // "AppleTalk" (no URI form)

// The device class of every record the services-interface provider makes.
extern const char* const kPrinterDeviceClass;  // "com.orv.printer"

// Object identifiers asked of a device over PML: the interface of an address
// (the address appended), the physical address of an interface (the
// interface number appended), the serial number, the system name.
extern const char* const kDMInterfaceOID;   // "1.3.6.1.2.1.4.20.1.2."
extern const char* const kDMMacAddressOID;  // "1.3.6.1.2.1.2.2.1.6."
extern const char* const kDeviceSerialOID;  // "1.3.6.1.4.1.32473.1.1.0"
extern const char* const kDeviceNameOID;    // "1.3.6.1.2.1.1.5.0"

// The entries of a resolver's error dictionary.
extern const char* const kDMErrorCode;         // "DMErrorCode" (a number)
extern const char* const kDMErrorDescription;  // "DMErrorDescription" (text)

// Query keys of "orvip://HOST?model=M&mac=AABBCCDDEEFF&ifid=I[&v=V]".
extern const char* const kDMORVIPVersion;      // "v"
extern const char* const kDMORVIPModelName;    // "model"
extern const char* const kDMORVIPMacAddress;   // "mac"
extern const char* const kDMORVIPInterfaceID;  // "ifid"
