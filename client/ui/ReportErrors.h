#pragma once
// How a screen handler turns an error into a message. The rule: no exception crosses Qt's event loop. Every
// handler that a button, a menu item or a closing window runs does its work inside reportErrors, which ends it
// at a DatabaseError or an ExportError and shows it to the operator as one message; the handler then stops or
// goes on as the return value tells it. The data model does the same for edits Qt hands it (DataSetModel).
// KavrinApplication::notify is only the last-resort safety net for an error a handler failed to catch.
#include "common/Dialogs.h"
#include "common/ErrorText.h"
#include "data/Sql.h"
#include "io/SheetExport.h"

namespace kavrin {

enum class ErrorWording {
    Explained,  // a Russian sentence saying what failed, with the server's or the system's text after it
    AsIs,       // the error's own text: the query window's answer, and messages that already speak to the operator
};

// Runs one step of a screen handler; returns false when an error ended it and was shown.
template <typename F>
bool reportErrors(F&& step, ErrorWording wording = ErrorWording::Explained) {
    const bool explained = wording == ErrorWording::Explained;
    try {
        step();
        return true;
    } catch (const DatabaseError& e) {
        showMessage(explained ? databaseErrorText(e.text()) : e.text());
    } catch (const ExportError& e) {
        showMessage(explained ? exportErrorText(e.text()) : e.text());
    }
    return false;
}

}  // namespace kavrin
