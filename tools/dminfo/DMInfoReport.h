#pragma once
// What orv-dminfo prints: what Core knows about a model of $ORV_ROOT's
// database.
//
//   orv-dminfo MODEL [--table T --path P]
//
// Without --table: the vendor, family, icon, utility, code name and id of
// the model, then each device class with its functional interfaces and
// the services of each.  With --table T --path P: the value at the path P
// of the model's tree in table T ("ZMF" names the framework's own table).

#include <ostream>
#include <string>
#include <vector>

namespace orv::dminfo {

// The exit status: 0 when the model has information, 1 when it has none,
// 2 for bad arguments (with the usage on `err`).
int Run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace orv::dminfo
