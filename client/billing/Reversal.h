#pragma once
// "Сторно": a journal row is never edited away; it is reversed by a new row of the opposite amount that names
// it, with the operator and a reason. The balance and the on/off state follow as for any money operation. One
// transaction reads the row and the subscriber under lock, decides, writes and commits, so that it can be done
// again from its reads; the balance changes relative to the stored one.
#include "billing/MoneyOperation.h"

#include <QString>

namespace kavrin {

struct ReversalResult {
    enum Status {
        Done,
        Refused,  // a message was shown, nothing written
    } status = Refused;
    int reversalRow = 0;  // nomer_operacii of the new row
    qint32 balance = 0;   // after the reversal
};

class Reversal {
public:
    // As MoneyOperation::balanceChanged: inside the transaction, after the balance changed.
    BalanceChanged balanceChanged;

    // Shows its refusals itself; database errors are thrown (DatabaseError) with nothing written.
    ReversalResult reverse(int journalRow, const QString& reason);
};

}  // namespace kavrin
