#pragma once
#include "common/Dialogs.h"

namespace kavrin::test {

// Takes away the dialogs the test entry installed, so that the program's default shows; puts them back after.
class DefaultDialogs {
public:
    DefaultDialogs() : installed_(&Dialogs::current()) { Dialogs::install(nullptr); }
    ~DefaultDialogs() { Dialogs::install(installed_); }
    DefaultDialogs(const DefaultDialogs&) = delete;
    DefaultDialogs& operator=(const DefaultDialogs&) = delete;

private:
    Dialogs* installed_;
};

}  // namespace kavrin::test
