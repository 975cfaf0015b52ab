/*
 * Creates and frees the global objects behind the helper functions, and runs the generator that
 * turns a table of plain constants into declarations of encoded ones. InitOrvelUtils makes the
 * cipher key and the tables for log, variables and settings; FinalizeOrvelUtils releases them. The
 * generator fills a table of its own but encodes with the shared key, so it has to run between
 * these two calls.
 */
#include "Exceptions.h"
#include "OrvelClasses.h"
#include "OrvelFileUtils.h"
#include "OrvelUtils.h"

#include <QFileInfo>
#include <algorithm>

namespace zelvo {

TStringTable* Gsl = nullptr;
TStringTable* stLogFile = nullptr;

namespace {

// The generator's input file in the documents folder, encoded under the
// development key. Builds with another key cannot read it and skip the generator.
const char* const kGeneratorInput = "MWdjZGVZZlBvUGRmRW1XcG9pR2t3MFVIVnV5M2ZOcXdPVTlzcTV5UllYOD0=";

QString ChangeFileExt(const QString& AFileName, const QString& AExt)
{
    const qsizetype dot = AFileName.lastIndexOf(u'.');
    // A dot counts only behind the last separator: in "/a.b/list" the dot is at 2 and the
    // separator at 4, so AExt is appended and the folder name stays whole.
    const qsizetype sep = std::max(AFileName.lastIndexOf(u'/'), AFileName.lastIndexOf(u'\\'));
    return (dot > sep ? AFileName.left(dot) : AFileName) + AExt;
}

// "const char* const CName = "<encoded>";" with values over 200 characters
// split into two literals.
QString ConstantDeclaration(const QString& AName, const QString& AValue)
{
    // The rows passed in are the encoded ones, whose names end in '_': "Host_" is declared as
    // CHost.
    QString name = AName;
    while (name.endsWith(u'_'))
        name.chop(1);
    QString literal = u'"' + AValue.left(200) + u'"';
    if (AValue.size() > 200)
        literal += QStringLiteral("\n    \"") + AValue.mid(200) + u'"';
    return QStringLiteral("const char* const C%1 = %2;").arg(name, literal);
}

// An empty result makes the generator do nothing.
QString GeneratorInputName()
{
    try {
        const QString name = MyDecode(QString::fromLatin1(kGeneratorInput));
        return name.isEmpty() ? QString() : GetDocFileName(name);
    } catch (const Exception&) {
        return QString();
    }
}

// A missing file leaves stLogFile as it is; a failed load is logged and the start-up goes on.
void LoadSystemLogFile()
{
    const QString name = GetDocFileName(QStringLiteral("stlogfile.txt"));
    try {
        if (QFileInfo(name).isFile())
            stLogFile->LoadFromFile(name, false);
    } catch (const Exception& e) {
        LogE(QStringLiteral("OrvelUtils.Init.stLogFile:") + e.message());
    }
}

} // namespace

void RunEncodedConstantsGenerator()
{
    const QString input = GeneratorInputName();
    TThreadStringTable table;
    try {
        if (!input.isEmpty() && QFileInfo(input).isFile()) {
            table.LoadFromFile(input, false);
            bool added = false;
            const int count = table.Count();
            for (int i = 0; i < count; ++i) {
                const QString name = table.GetNames(i);
                if (name.isEmpty() || name.endsWith(u'_'))
                    continue;
                // An existing encoding is kept, as encoding again would give another text. A
                // changed plain value is therefore encoded only after its "_" row is emptied or
                // removed.
                if (table.GetValues(name + u'_').isEmpty()) {
                    table.SetValues(name + u'_', MyEncode(table.GetValueFromIndex(i), false));
                    added = true;
                }
            }
            if (added) {
                table.Sort();
                // Must come before the loop below, which deletes the plain rows from the table;
                // the input file keeps them.
                table.SaveToFile(input, false);
                // Backwards, so that a deletion does not shift rows still to be visited.
                for (int i = table.Count() - 1; i >= 0; --i) {
                    const QString name = table.GetNames(i);
                    if (!name.endsWith(u'_'))
                        table.Delete(i);
                    else
                        table.SetStrings(i, ConstantDeclaration(name, table.GetValueFromIndex(i)));
                }
                table.SaveToFile(ChangeFileExt(input, QStringLiteral(".inc")), false);
            }
        }
    } catch (const Exception& e) {
        LogE(QStringLiteral("OrvelUtils.Init.MyStrings:") + e.message());
    }
}

void InitOrvelUtils()
{
    // The cipher, Gsl and stLogFile are created without a test for an earlier object, so a second
    // call needs FinalizeOrvelUtils before it.
    LbRijndael = new TLbRijndael{AppKeyFromSetting(GetAppKeySetting())};
    if (!stLog)
        stLog = new TThreadStringTable;
    if (!stVar)
        stVar = new TThreadStringTable;
    if (!stIni)
        stIni = new TThreadStringTable;
    Gsl = new TStringTable;
    // The encoded-constants generator is not run here: decoding its input's name loads libcrypto,
    // a millisecond or two before the first window. The program runs it once the window shows.
    stIni->Clear();
    GFormatSettings = DefaultFormatSettings();
    IniFile = nullptr;
    stLogFile = new TStringTable;
    // Needs stLogFile to fill and stLog to report a failure, so both are created first.
    LoadSystemLogFile();
}

void FinalizeOrvelUtils()
{
    // Fan nulls each pointer, which lets InitOrvelUtils create the tables again. A generator
    // running beside must have ended by now, because it uses LbRijndael.
    Fan(stLog);
    Fan(stVar);
    Fan(stIni);
    Fan(LbRijndael);
    Fan(stLogFile);
    Fan(Gsl);
    GFormatSettings = TFormatSettings();
}

} // namespace zelvo
