// Text files and streams: the byte-order mark decides the encoding (UTF-8, UTF-16 LE or BE,
// else Windows-1252). What was read saves in the encoding it came in and reads back the same.

#include "FuzzSupport.h"
#include "OrvelClasses.h"

#include <QBuffer>

using namespace zelvo;

namespace {

QByteArray Save(const TStringList& AList)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    AList.SaveToStream(buffer);
    return bytes;
}

void Load(TStringList& AList, const QByteArray& ABytes)
{
    QBuffer buffer;
    buffer.setData(ABytes);
    buffer.open(QIODevice::ReadOnly);
    AList.LoadFromStream(buffer);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartUnits();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize)
{
    TStringTable first;
    Load(first, fuzz::Bytes(AData, ASize));
    const QByteArray saved = Save(first);

    TStringTable second;
    Load(second, saved);
    if (second.Encoding() != first.Encoding() || second.ToStringList() != first.ToStringList() ||
        Save(second) != saved)
        __builtin_trap();
    return 0;
}
