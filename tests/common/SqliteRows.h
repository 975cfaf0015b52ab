#pragma once

// What a test reads of an SQLite file the program writes: the rows of a select, each row's cells
// joined by "|". It opens the file read-only, so that a database the program has not made yet stays
// unmade; a file that cannot be read yet gives no rows.

#include <QFile>
#include <QString>
#include <QStringList>
#include <sqlite3.h>

namespace zelvo::test {

inline QStringList SelectRows(const QString& AFile, const char* ASelect)
{
    QStringList rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(AFile).constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt* select = nullptr;
        if (sqlite3_prepare_v2(db, ASelect, -1, &select, nullptr) == SQLITE_OK) {
            while (sqlite3_step(select) == SQLITE_ROW) {
                QStringList cells;
                for (int c = 0; c < sqlite3_column_count(select); ++c)
                    cells.append(
                        QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(select, c))));
                rows.append(cells.join(u'|'));
            }
        }
        sqlite3_finalize(select);
    }
    sqlite3_close(db);
    return rows;
}

} // namespace zelvo::test
