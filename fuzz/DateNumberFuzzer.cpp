// The date, time and number readers of table cells and settings: MyStrToDateTime, MyStrToDate,
// StrToTimeMS and MyStrToFloat accept a text or refuse it with EConvertError. What they accept
// prints and reads back to the same value.

#include "FuzzSupport.h"
#include "OrvelUtils.h"

#include <cmath>

using namespace zelvo;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartUnits();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize)
{
    const QString text = fuzz::Utf8(AData, ASize);

    fuzz::Tolerate([&] {
        const QDateTime value = MyStrToDateTime(text);
        // Printing drops the milliseconds; the zero date prints empty and reads back as itself.
        const QDateTime whole = value.isValid() ? value.addMSecs(-value.time().msec()) : value;
        if (MyStrToDateTime(MyDateTimeToStr(whole)) != whole)
            __builtin_trap();
    });
    fuzz::Tolerate([&] { MyStrToDate(text); });
    fuzz::Tolerate([&] {
        const QTime value = StrToTimeMS(text);
        if (StrToTimeMS(value.toString(QStringLiteral("hh:mm:ss.zzz"))) != value)
            __builtin_trap();
    });
    fuzz::Tolerate([&] {
        const double value = MyStrToFloat(text);
        // Printed with 15 significant digits: equal to that precision.
        if (std::isfinite(value)) {
            const double again = MyStrToFloat(MyFloatToStr(value));
            if (std::fabs(again - value) > std::fabs(value) * 1e-14)
                __builtin_trap();
        }
    });
    return 0;
}
