/*
 * Keeps settings and run-time variables as text under a name. A setting goes to IniFile when one
 * is set and otherwise to a row of the stIni table, while variables go through stVar. The typed
 * forms turn their argument into text and end in the string form of SetIni or SetVar, so the check
 * of the value and the locking sit in one place. Without an IniFile, stIni must exist and hold
 * rows before the first GetIni.
 */
#include "OrvelUtilsSettings.h"

#include "Exceptions.h"
#include "OrvelClasses.h"
#include "OrvelFileUtils.h"
#include "OrvelUtils.h"

#include <QSettings>

namespace zelvo {

TThreadStringTable* stIni = nullptr;
TThreadStringTable* stVar = nullptr;

namespace {

const QString& NameCol()
{
    static const QString s = QStringLiteral("name");
    return s;
}

const QString& ValueCol()
{
    static const QString s = QStringLiteral("value");
    return s;
}

QString IniFileKey(const QString& AKey)
{
    return QStringLiteral("general/") + AKey;
}

} // namespace

QString GetIni(const QString& AKey, const QString& ADefault)
{
    // The ini file takes precedence, and the table is then not consulted. A key "Lang" is looked
    // up there as "general/Lang".
    if (IniFile)
        return IniFile->value(IniFileKey(AKey), ADefault).toString();
    // Reading before the data module loaded the settings is a programming error.
    ZASSERT(stIni && stIni->Count() > 0);
    // Find and read under one lock, so a concurrent SetIni cannot move the row.
    TStringTable* t = stIni->LockList();
    try {
        const int row = t->IndexOfByColumn(NameCol(), AKey);
        // ADefault stands in only for a missing row; a row that is there answers with its own
        // cell.
        const QString r = row < 0 ? ADefault : t->GetCellByName(row, ValueCol());
        stIni->UnlockList();
        return r;
    } catch (...) {
        stIni->UnlockList();
        throw;
    }
}

bool GetIniBool(const QString& AKey)
{
    return StrToBoolean(GetIni(AKey, QString()));
}

int GetIniInt(const QString& AKey, int ADefault)
{
    // The empty default makes a missing key and an empty value look alike, and both give ADefault.
    // Text such as "12x" throws instead of falling back.
    const QString s = GetIni(AKey, QString());
    if (s.isEmpty())
        return ADefault;
    bool ok = false;
    const int v = TrimText(s).toInt(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(s));
    return v;
}

bool IsStorableIniValue(const QString& AValue)
{
    return !AValue.contains(u'|') && !AValue.contains(u'\r') && !AValue.contains(u'\n');
}

void SetIni(const QString& AKey, const QString& AValue)
{
    // Such a value would spill into the row's other cells and reach the database that way.
    if (!IsStorableIniValue(AValue))
        throw Exception(QStringLiteral("SetIni:") + AKey +
                        QStringLiteral(":A value cannot hold \"|\" or a line break."));
    if (IniFile) {
        IniFile->setValue(IniFileKey(AKey), AValue);
        return;
    }
    ZASSERT(stIni);
    // One lock over find, add and write, so two threads never add the same key twice.
    TStringTable* t = stIni->LockList();
    try {
        int row = t->IndexOfByColumn(NameCol(), AKey);
        if (row < 0) {
            // A missing key gets its named row first, so that the write of the value below serves
            // new and existing keys alike.
            row = t->Add(t->GetNewRecord());
            t->SetCellByName(row, NameCol(), AKey);
        }
        t->SetCellByName(row, ValueCol(), AValue);
        stIni->UnlockList();
    } catch (...) {
        stIni->UnlockList();
        throw;
    }
}

// Without this form a string literal would pick the bool one, because C++ prefers the built-in
// conversion from pointer to bool over the one to QString, and "abc" would be stored as "1".
void SetIni(const QString& AKey, const char* AValue)
{
    SetIni(AKey, QString::fromUtf8(AValue));
}

void SetIni(const QString& AKey, int AValue)
{
    SetIni(AKey, QString::number(AValue));
}

void SetIni(const QString& AKey, bool AValue)
{
    // The conditional yields an int, so this reaches the int form and stores "1" or "0".
    SetIni(AKey, AValue ? 1 : 0);
}

void SetVar(const QString& AName, const QString& AValue)
{
    ZASSERT(stVar);
    stVar->SetValues(AName, AValue);
}

void SetVar(const QString& AName, const char* AValue)
{
    SetVar(AName, QString::fromUtf8(AValue));
}

void SetVar(const QString& AName, int AValue)
{
    SetVar(AName, QString::number(AValue));
}

void SetVarTrue(const QString& AName)
{
    SetVar(AName, QStringLiteral("1"));
}

void ClearVar(const QString& AName)
{
    SetVar(AName, QString());
}

QString GetVar(const QString& AName)
{
    ZASSERT(stVar);
    return stVar->GetValues(AName);
}

bool GetVarBool(const QString& AName)
{
    const QString v = GetVar(AName);
    return !Empty(v) && v != u"0";
}

void SetTempVar(const QString& AName, const QString& AValue)
{
    // GetVar looks a name up as given, so a reader has to pass the name through GetTempName as
    // well.
    SetVar(GetTempName(AName), AValue);
}

} // namespace zelvo
