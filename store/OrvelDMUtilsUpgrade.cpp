// The upgrade interpreter: runs the numbered sections of the upgrade script
// that are above the database's version, each in one transaction.

#include "OrvelClasses.h"
#include "OrvelDMUtils.h"
#include "OrvelFDUtils.h"
#include "OrvelFMXUtils.h"
#include "OrvelUtils.h"
#include "SqliteDb.h"

#include <QStringList>
#include <algorithm>

namespace zelvo {

namespace {

// Marks a closing section that runs when an earlier section of the same run had content, and whose
// number is never stored as a version.
const QString FinalSection = QStringLiteral("99999");

// A line without "/", "-" and blanks: empty for a blank line, "$..." for a directive.
QString Skeleton(const QString& ALine)
{
    QString result;
    result.reserve(ALine.size());
    for (QChar c : ALine) {
        if (c != QLatin1Char('/') && c != QLatin1Char('-') && c != QLatin1Char(' '))
            result += c;
    }
    return result;
}

// The text up to the first blank, line break or carriage return after its leading ones.
QString FirstWord(const QString& AText)
{
    const auto blank = [](QChar c) { return c == u' ' || c == u'\r' || c == u'\n'; };
    const auto end = AText.cend();
    const auto from = std::find_if_not(AText.cbegin(), end, blank);
    return QString(from, std::find_if(from, end, blank) - from);
}

QString SecondWord(const QString& AText)
{
    const QStringList words = AText.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return words.size() > 1 ? words.at(1) : QString();
}

bool AllDigits(const QString& AText)
{
    if (AText.isEmpty())
        return false;
    for (QChar c : AText) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// The upgrade's end by an "Exit" directive.
struct TExitUpgrade
{
};

// The state of one upgrade. Run picks the sections that are due, RunSection first sorts a
// section's lines into SQL and commands and then executes them, and RunCommand handles a command
// or passes it on to the caller through FResult.
class TUpgradeRun
{
public:
    TUpgradeRun(TSqliteConnection* AConn) : FConn(AConn) {}

    QString Run(const QString& AScript);

private:
    void LLog(const QString& AString);
    bool IsDefined(const QString& ASymbol) const;
    void RunSection(const QString& ANumber, const QStringList& ABody);
    void RunCommand(const QString& ACommand);

    TSqliteConnection* FConn;
    // The version reached so far, as text; raised after a section is committed, so an error
    // message names the last good version.
    QString FVersion;
    QString FResult;
    // Set by content in a section that is due, even if a condition then excludes that content;
    // decides whether the final section runs.
    bool FUpgraded = false;
    // Log index of the first line, -1 until it is written; Run measures the elapsed time from it.
    int FCheckIndex = -1;
};

// The first line also names the "Dir" switches that are on.
void TUpgradeRun::LLog(const QString& AString)
{
    const QString line = QStringLiteral("UpgradeDB:") + AString;
    if (FCheckIndex < 0) {
        QStringList switches;
        // Only the names are copied under the lock; the values are looked up after it is released.
        TStringTable* vars = stVar->LockList();
        QStringList names;
        for (int i = 0; i < vars->Count(); ++i)
            names << vars->GetNames(i);
        stVar->UnlockList();
        for (const QString& name : names) {
            if (name.startsWith(QLatin1String("Dir"), Qt::CaseInsensitive) && GetVarBool(name))
                switches << name;
        }
        FCheckIndex = LogI(line);
        // Sent straight to LogI, as it belongs to the first line and needs no test for the word
        // "error".
        LogI(QStringLiteral("UpgradeDB:") + switches.join(QLatin1Char(';')));
    } else if (AString.contains(QLatin1String("error"), Qt::CaseInsensitive)) {
        LogE(line);
    } else {
        LogI(line);
    }
}

bool TUpgradeRun::IsDefined(const QString& ASymbol) const
{
    // A symbol holds when the variable "Dir" plus its name is true, or when it names the driver,
    // so "$IfDef SQLite$" needs no variable on an SQLite connection.
    return GetVarBool(QStringLiteral("Dir") + ASymbol) ||
           ASymbol.compare(FConn->DriverName(), Qt::CaseInsensitive) == 0;
}

QString TUpgradeRun::Run(const QString& AScript)
{
    FVersion = QString::number(GetUserVersion(FConn));
    LLog(QStringLiteral("Check"));
    QString number;
    try {
        // The text before the first marker is a piece as well and must begin with a number like
        // the others.
        for (const QString& piece : AScript.split(QStringLiteral("<->"))) {
            // Placeholders are filled per section: ":uid1" has one value throughout a section and
            // a new one in the next.
            const QString section = SqlParseUids(TrimText(piece));
            QStringList lines = section.split(QLatin1Char('\n'));
            number = FirstWord(lines.first());
            number.remove(QLatin1Char('-'))
                .remove(QLatin1Char('/'))
                .remove(QLatin1Char('<'))
                .remove(QLatin1Char('>'));
            ZASSERT(AllDigits(number));
            // This compares text, which matches numeric order while the numbers have five digits:
            // "10010" is above "10005", and both are above the "0" of a new database. Sections run
            // in script order and FVersion rises with them, so a lower number placed after a
            // higher one is skipped.
            const bool due = number == FinalSection ? FUpgraded : number > FVersion;
            if (!due)
                continue;
            lines.removeFirst();
            RunSection(number, lines);
        }
    } catch (const TExitUpgrade&) {
        // An exit is a normal end: sections already committed stay, and the commands collected so
        // far are returned.
        return FResult;
    } catch (const Exception& e) {
        // GetVersionStr of a header that is not a number fails an assertion
        // here: such a script cannot be reported and leaves the upgrade.
        const QString text = GetVersionStr(FVersion) + QStringLiteral("->") + GetVersionStr(number) +
                             QStringLiteral(" ERROR:") + e.message();
        LLog(text);
        Error(QStringLiteral("UpgradeDB:") + text);
        return FResult;
    }
    LogElapsed(FCheckIndex);
    return FResult;
}

void TUpgradeRun::RunSection(const QString& ANumber, const QStringList& ABody)
{
    // The symbols of the conditions open at the current line. A line counts when all of them are
    // defined, which also holds when the list is empty.
    QStringList open;
    QStringList sql;
    QStringList commands;
    for (const QString& raw : ABody) {
        const QString line = TrimText(raw);
        const QString skeleton = Skeleton(line);
        if (skeleton.isEmpty())
            continue;
        const bool directive = skeleton.startsWith(QLatin1Char('$'));
        if (directive) {
            const qsizetype start = line.indexOf(QLatin1Char('$')) + 1;
            // The directive ends at a second "$" or, without one, at the end of the line.
            const qsizetype end = line.indexOf(QLatin1Char('$'), start);
            const QString text = TrimText(end < 0 ? line.mid(start) : line.mid(start, end - start));
            const QString word = FirstWord(text);
            if (word.compare(QLatin1String("IfDef"), Qt::CaseInsensitive) == 0) {
                open << SecondWord(text);
                continue;
            }
            if (word.compare(QLatin1String("EndIf"), Qt::CaseInsensitive) == 0) {
                const QString symbol = SecondWord(text);
                // Closes by name and not by nesting: with A and B open, "$EndIf A$" leaves B in
                // force.
                const auto it = std::find_if(open.begin(), open.end(), [&](const QString& AOpen) {
                    return AOpen.compare(symbol, Qt::CaseInsensitive) == 0;
                });
                if (it == open.end())
                    throw Exception(QStringLiteral("UpgradeDB:Invalid Endif: ") + text);
                open.erase(it);
                continue;
            }
            if (text.compare(QLatin1String("Exit"), Qt::CaseInsensitive) == 0)
                throw TExitUpgrade();
            FUpgraded = true;
            if (std::all_of(open.begin(), open.end(), [&](const QString& s) { return IsDefined(s); }))
                commands << text;
            continue;
        }
        FUpgraded = true;
        if (!std::all_of(open.begin(), open.end(), [&](const QString& s) { return IsDefined(s); }))
            continue;
        if (!line.startsWith(QLatin1String("--")))
            sql << line;
    }
    // Checked before anything is executed, so a section with an unclosed condition changes nothing
    // in the database.
    if (!open.isEmpty())
        throw Exception(QStringLiteral("UpgradeDB:Endif missing: ") + open.join(QLatin1Char(',')));

    if (!sql.isEmpty()) {
        // The new version is written inside the section's transaction, so that a
        // section is either applied with its version or not at all; as a statement of
        // its own, so a last line without ";" does not run into it.
        const bool setVersion = ANumber != FinalSection && IsSqlite(FConn);
        TSqliteTransaction transaction(*FConn);
        ExecScript(FConn, sql.join(QStringLiteral("\r\n")));
        if (setVersion)
            ExecSql(FConn, QStringLiteral("pragma user_version = ") + ANumber);
        transaction.Commit();
        // Logged before FVersion is raised, so the line shows both ends of the step, such as
        // "1.00.05->1.00.06 ok."
        LLog(GetVersionStr(FVersion) + QStringLiteral("->") + GetVersionStr(ANumber) +
             QStringLiteral(" ok."));
        if (setVersion)
            FVersion = ANumber;
    }
    // Commands follow the commit and can use tables the section has just created. A failure here
    // no longer undoes the section's SQL or its version.
    for (const QString& command : commands)
        RunCommand(command);
}

void TUpgradeRun::RunCommand(const QString& ACommand)
{
    LLog(ACommand);
    const QStringList parts = ACommand.split(QLatin1Char('='));
    const QString name = parts.at(0).trimmed();
    // The parameter is the text between the first and second "=", and empty if there is none.
    const QString param = parts.size() > 1 ? parts.at(1).trimmed() : QString();
    if (name.compare(QLatin1String("DeleteTables"), Qt::CaseInsensitive) == 0) {
        DeleteTables(FConn, param);
    } else if (name.compare(QLatin1String("TableLoadFromResource"), Qt::CaseInsensitive) == 0) {
        TableLoadFromResource(FConn, param);
    } else {
        // Unknown commands are kept whole and joined with "|"; TOrvelSqlite::Init searches the
        // result for "GenerateData".
        if (!FResult.isEmpty())
            FResult += QLatin1Char('|');
        FResult += ACommand;
    }
}

} // namespace

QString UpgradeDatabase(TSqliteConnection* AConn, const QString& AScript)
{
    ZASSERT(AConn);
    // DMInit checks the resource name but not its text, so an empty script resource fails here.
    ZASSERT(!AScript.isEmpty());
    return TUpgradeRun(AConn).Run(AScript);
}

} // namespace zelvo
