// MyDecode of stored secrets (the remembered password, the proxy password): any text is either
// an encoding or refused with "Decode:Invalid code format.". Every text MyEncode makes decodes
// to itself in the Windows-1252 range.

#include "FuzzSupport.h"
#include "OrvelUtils.h"

using namespace zelvo;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartUnits();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize)
{
    const QString text = fuzz::Utf8(AData, ASize);
    fuzz::Tolerate([&] { MyDecode(text); });
    // The same bytes as a cipher text in its two layers of base64 reach the block layer.
    fuzz::Tolerate([&] { MyDecode(QString::fromLatin1(fuzz::Bytes(AData, ASize).toBase64().toBase64())); });

    // Windows-1252 cannot hold every character: compare with what survives the code page.
    const QString representable = AnsiDecode(AnsiEncode(text));
    for (const bool returns : {false, true})
        if (MyDecode(MyEncode(text, returns)) != representable)
            __builtin_trap();
    return 0;
}
