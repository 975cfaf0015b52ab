// JSON replies of the application server: the parser, the flattened object of a check reply, the
// two table forms of FromJson, and the system server's name=value session reply.

#include "FuzzSupport.h"
#include "OrvelClasses.h"

using namespace zelvo;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartUnits();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize)
{
    const QByteArray bytes = fuzz::Bytes(AData, ASize);
    const QString text = QString::fromUtf8(bytes);

    // What the parser accepts, the writer writes back as JSON that parses to the same text again.
    if (const auto value = TJsonValue::Parse(bytes)) {
        const QByteArray written = value->ToJsonText();
        const auto again = TJsonValue::Parse(written);
        if (!again || again->ToJsonText() != written)
            __builtin_trap();
    }

    fuzz::Tolerate([&] { JsonToDelimitedString(text); });

    TStringTable table;
    fuzz::Tolerate([&] {
        table.FromJson(QString(), text);
        for (int row = 0; row < table.Count(); ++row)
            for (int col = 0; col <= table.ColCount(); ++col)
                table.GetCell(row, col);
    });
    fuzz::Tolerate([&] { table.FromJson(QStringLiteral("data"), text); });

    TStringTable reply;
    reply.SetText(QString(text).replace(QLatin1Char('~'), QStringLiteral("\r\n")));
    reply.GetValuesValue(QStringLiteral("session"));
    for (int i = 0; i < reply.Count(); ++i) {
        reply.GetValuesValue(reply.GetNames(i));
        reply.GetValuesMeta(reply.GetNames(i));
    }
    return 0;
}
