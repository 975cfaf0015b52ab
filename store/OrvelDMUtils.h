#pragma once

// Connection set-up, the start-up of the database (upgrade script, settings,
// log history), version texts and the saving of the log.

#include "OrvelDBUtils.h"

#include <QString>

namespace zelvo {

class TSqliteConnection;
class TThreadStringTable;

// Settings of the system server's session reply (name=value lines); not stored.
extern TThreadStringTable* stRestIni;

// The database version number after the start-up upgrade.
extern int DefaultVersion;

// Clears the change flag of the settings (after they were saved).
void ClearHasChanged();

// Prepares AConn for ADataBase and makes it the program's connection. An
// existing file is deleted first when Replace is set, when it has 0 bytes, or
// when the system log file asks for it ("CreateDBOnStartup=1", removed from
// the system log file then). Does not open the connection.
void ConfigConn(TSqliteConnection* AConn, const TLocalDatabase& ADataBase);
// The program's connection, opened if needed.
TSqliteConnection* GetConn();
// Runs the upgrade script resource AResScript, loads the settings and merges
// the log history; returns the script's unhandled command directives ("|").
QString DMInit(TSqliteConnection* AConn, const QString& AResScript);

// 10005 -> "1.00.05"; 0 -> "0.00.00". Digits only (assertion failure otherwise).
QString GetVersionStr(const QString& AValue);
QString GetVersionStr(int AValue);
// 10005 -> "1.0.5", 10010 -> "1.0.10"; 0 -> "0.00.00"; too short -> "?.??.??".
QString GetShortVersionStr(const QString& AValue);
bool IsSqlite(TSqliteConnection* AConn);

// Brings the database up to date with AScript (sections "<->nnnnn", directives
// "$IfDef", "$EndIf", "$Exit" and command directives). Errors end the upgrade:
// they are logged and shown, and the database keeps the version of the last
// section that succeeded. Returns the command directives it does not handle itself.
QString UpgradeDatabase(TSqliteConnection* AConn, const QString& AScript);

// With an empty ALogToFile: saves the log lines after the save marker into the
// table "log" in one transaction and moves the marker; a failure leaves the
// marker and raises. With a text: only logs "SysLogFile >>> " + text.
void LogSave(TSqliteConnection* AConn, const QString& ALogToFile);
void LogSave(const QString& ALogToFile);
// Start-up of the log: the last 20 lines of the table "log", the separator,
// the system log file and this run's lines; the next save starts at the separator.
void MergeLogHistory(TSqliteConnection* AConn);

void InitOrvelDMUtils();
void FinalizeOrvelDMUtils();

} // namespace zelvo
