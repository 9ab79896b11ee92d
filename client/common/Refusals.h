#pragma once
// A statement the database refused for want of a right (errors 1142, 1143, 1044, 1227, 1370 and the like) is
// shown as a Russian sentence saying what this account may not do, never as the server's raw text.
#include <QString>

namespace kavrin::access {

// The sentence for a refusal, or an empty string when `original` (the server's text) is not a refusal.
QString refusalText(const QString& original);

}  // namespace kavrin::access
