#pragma once
// What orv-devices does: resolves a service URI against its device and
// prints the record.
//
//   orv-devices --resolve URI [--timeout S]
//
// The resolve runs on the calling thread's run loop for at most S seconds
// (default 5).  Printed: the record's properties, its connection
// parameters, its state and the URI generated from what the device
// reported; for a resolve that failed, the resolver's error (none when the
// device was found but is not one of ours).

#include <ostream>
#include <string>
#include <vector>

namespace orv::devices {

// The exit status: 0 when the record resolved, 1 when it did not, 2 for bad
// arguments or a URI that is no service URI (with a message on `err`).
int Run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace orv::devices
