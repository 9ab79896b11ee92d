#pragma once
// The slot table a simulated head-end starts with, read from a text file: one slot per line,
//     slot record balance w1 w2 ... w62
// in decimal (record = subscriber number x 2 - 2, as task packets carry it); blank lines and lines starting
// with '#' are skipped. The slot count is the highest slot number listed. scripts/start-server writes such a
// file from the database, so that the simulator holds what the register's slot map says the device holds.
#include "HeadendSimulator.h"

#include <istream>
#include <string>

namespace headend {

// Fills the device's initial slot table; on a malformed line returns false and says which in `error`.
bool readSlotTable(std::istream& in, DeviceConfig& device, std::string* error = nullptr);

}  // namespace headend
