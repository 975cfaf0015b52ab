// The word functions every cell read of a string table goes through: ExtractWord, its left and
// right parts, WordCount, and the reply judges built on them. Any word number may arrive (a
// negative column wraps to a huge one): none may run away.

#include "FuzzSupport.h"
#include "OrvelUtils.h"

#include <fuzzer/FuzzedDataProvider.h>

using namespace zelvo;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartUnits();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize)
{
    FuzzedDataProvider input(AData, ASize);
    const unsigned n = input.ConsumeIntegral<uint32_t>();
    const QString delims = QString::fromStdString(input.ConsumeRandomLengthString(4));
    const QString s = QString::fromStdString(input.ConsumeRemainingBytesAsString());

    QString word, left, right;
    fuzz::Tolerate([&] { word = ExtractWord(n, s, delims); });
    fuzz::Tolerate([&] { left = ExtractWordLeft(n, s, delims); });
    fuzz::Tolerate([&] { right = ExtractWordRight(n, s, delims); });
    WordCount(s, delims);
    IsResultOk(s);
    IsResultError(s);

    // With one delimiter the three parts of an existing piece put the text back together.
    if (delims.size() == 1 && n >= 1) {
        const unsigned pieces = static_cast<unsigned>(WordCount(s, delims) + (s.endsWith(delims) ? 0 : 1));
        if (n <= pieces && left + word + right != s)
            __builtin_trap();
    }
    return 0;
}
