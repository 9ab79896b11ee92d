#pragma once
// What the head-end learns when a money operation or a reversal changes a balance, as a saved register edit
// would tell it: a subscriber switched off loses its channels, one that is (still) on gets its record rewritten
// with the new balance, one that stays off gets nothing. Called inside the operation's transaction.
#include <QtGlobal>

namespace kavrin {

void queueBalanceDeviceTask(qint32 id, bool wasOn, bool isOn);

}  // namespace kavrin
