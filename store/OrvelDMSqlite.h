#pragma once

// The data module that owns the program's database connection: start-up
// (upgrade, settings, version notes, log history), saving and shut-down.

#include "SqliteDb.h"

#include <QObject>

namespace zelvo {

class TStringTable;

// The version notes, "version - text" per row; set by Init when the table
// "version_info" exists.
extern TStringTable* stVersionInfo;

class TOrvelSqlite : public QObject
{
    Q_OBJECT

public:
    // Prepares the connection for GLocalDatabase (ConfigConn); the file may be
    // deleted here, but it is not opened before Init.
    explicit TOrvelSqlite(QObject* AOwner = nullptr);
    // Saves settings and log, then closes the connection; failures are only logged.
    ~TOrvelSqlite() override;

    // Opens the database, runs the upgrade script, loads the settings, the
    // version notes and the log history. User-interface thread; a database
    // that cannot be opened (locked, unreadable) raises.
    virtual void Init();
    // Writes changed settings (and with ASaveLog the new log lines). A save
    // already running makes this return at once; a failure is logged, keeps
    // the settings' change flag and the log marker, and is not raised.
    virtual void SaveData(bool ASaveLog);
    // Hook for the script directive "GenerateData"; nothing here provides data.
    virtual void GenerateData();

    // SaveData(true) on the shared thread pool; returns at once.
    void SaveDataTask();
    // Empty text: saves the log into the database; otherwise only logs it.
    void SaveLog(const QString& AMessage);
    // The database's version as "1.0.5".
    QString GetDatabaseVersionStr();

    TSqliteConnection* connSqlite() { return &FConnSqlite; }

protected:
    virtual void Loaded();

private:
    TSqliteConnection FConnSqlite;
};

} // namespace zelvo
