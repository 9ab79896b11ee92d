/*
 * Connects a charging run's callbacks to the register's shared datasets and reload, and starts the
 * run over the register with the current settings once any pending register edit is posted.
 */
#include "operations/RegisterCharging.h"

#include "billing/Settings.h"
#include "common/Dialogs.h"
#include "common/ErrorText.h"
#include "data/Datasets.h"
#include "data/Sql.h"

namespace kavrin {

void wireToRegister(ChargingRun& run, SubscriberRegister& reg, const ReloadProgress& reloadProgress) {
    Datasets& ds = reg.datasets();
    run.reportEmptied = [&ds] { ds.lastRun.refreshIfOpen(); };
    run.passDone = [&ds] { ds.abons.refreshIfOpen(); };
    run.marksChanged = [&ds] {
        ds.charges.refreshIfOpen();
        ds.journal.refreshIfOpen();
    };
    // The lambda keeps reg by reference and copies reloadProgress, so reg must outlive the run's
    // use of reload.
    run.reload = [&reg, reloadProgress] {
        reg.abons().postIfEditing();
        reg.N6Click(reloadProgress);
    };
}

ChargingRun::Result runOverRegister(ChargingRun& run, SubscriberRegister& reg) {
    try {
        reg.abons().postIfEditing();
    } catch (const DatabaseError& e) {
        showMessage(databaseErrorText(e.text()));
        return ChargingRun::Result::Failed;
    }
    return run.Button9Click(Settings::current());
}

}  // namespace kavrin
