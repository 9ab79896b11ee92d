// Kavrin and Ostrel link the Qt dialogs' objects themselves; linking them is all it takes to make them the default.
// The test names no symbol of theirs, as the programs do not: nothing else pulls them in.
#include "DefaultDialogs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <typeinfo>

namespace kavrin {
namespace {

TEST(QtDialogsDefault, AProgramLinkingThemShowsQtDialogs) {
    test::DefaultDialogs noneInstalled;
    EXPECT_THAT(typeid(Dialogs::current()).name(), testing::HasSubstr("QtDialogs"));
}

}  // namespace
}  // namespace kavrin
