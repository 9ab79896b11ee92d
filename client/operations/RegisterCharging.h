#pragma once
// The charging run wired to the client's shared datasets and register: the report, the register and the
// charging marks re-read as the run goes, and the register's reload at its end. The main window's charging
// button and kavrin-admin both run it this way; only how they show progress differs.
#include "billing/ChargingRun.h"
#include "register/SubscriberRegister.h"

namespace kavrin {

void wireToRegister(ChargingRun& run, SubscriberRegister& reg, const ReloadProgress& reloadProgress);

// Posts a pending edit of the register, then runs with the current settings.
ChargingRun::Result runOverRegister(ChargingRun& run, SubscriberRegister& reg);

}  // namespace kavrin
