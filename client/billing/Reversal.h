#pragma once
// "Сторно": a journal row is never edited away; it is reversed by a new row of the opposite amount that names
// it, with the operator and a reason. The balance, the on/off state and the head-end task follow as for any
// money operation. The database's procedure reads the row and the subscriber under lock, decides and writes in
// one transaction, so that it can be done again from its reads; the balance changes relative to the stored one.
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
    // Shows its refusals itself; a refusal of the person's rights and database errors are thrown (DatabaseError)
    // with nothing written.
    ReversalResult reverse(int journalRow, const QString& reason);
};

}  // namespace kavrin
