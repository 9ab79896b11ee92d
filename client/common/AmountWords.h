#pragma once
// An amount written out in Russian words, as a receipt has it: "двести гривен 50 копеек".
#include <QString>

namespace kavrin {

// `currency` 0 hryvnias, 1 roubles (as the settings' currency). A negative amount starts with "минус".
QString amountInWords(qint64 kopecks, int currency);

}  // namespace kavrin
