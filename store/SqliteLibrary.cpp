/*
 * Fills one table of function pointers with the SQLite entry points, so that the database layer
 * calls the library through the table. Sqlite() hands OnDemandTable the library's file names and a
 * callback that binds each field to the exported symbol of the same name with the prefix sqlite3_.
 * Callers take the returned reference and call through its fields.
 */
#include "SqliteLibrary.h"

#include "OnDemandLibrary.h"

namespace zelvo {

const TSqliteLibrary& Sqlite()
{
    return OnDemandTable<TSqliteLibrary>(
        SystemLibrary("libsqlite3.so.0", "libsqlite3-0.dll"),
        [](const TOnDemandLibrary& sqlite, TSqliteLibrary& table) {
            sqlite.Bind(table.open_v2, "sqlite3_open_v2");
            sqlite.Bind(table.close_v2, "sqlite3_close_v2");
            sqlite.Bind(table.extended_result_codes, "sqlite3_extended_result_codes");
            sqlite.Bind(table.busy_timeout, "sqlite3_busy_timeout");
            sqlite.Bind(table.errmsg, "sqlite3_errmsg");
            sqlite.Bind(table.errstr, "sqlite3_errstr");
            sqlite.Bind(table.exec, "sqlite3_exec");
            // Error text that exec allocates has to go back through this function, not through the
            // C runtime's free().
            sqlite.Bind(table.free, "sqlite3_free");
            sqlite.Bind(table.changes, "sqlite3_changes");
            sqlite.Bind(table.last_insert_rowid, "sqlite3_last_insert_rowid");
            sqlite.Bind(table.get_autocommit, "sqlite3_get_autocommit");
            sqlite.Bind(table.prepare_v2, "sqlite3_prepare_v2");
            sqlite.Bind(table.finalize, "sqlite3_finalize");
            sqlite.Bind(table.reset, "sqlite3_reset");
            sqlite.Bind(table.step, "sqlite3_step");
            sqlite.Bind(table.clear_bindings, "sqlite3_clear_bindings");
            sqlite.Bind(table.bind_parameter_count, "sqlite3_bind_parameter_count");
            sqlite.Bind(table.bind_parameter_name, "sqlite3_bind_parameter_name");
            sqlite.Bind(table.bind_null, "sqlite3_bind_null");
            sqlite.Bind(table.bind_int64, "sqlite3_bind_int64");
            sqlite.Bind(table.bind_double, "sqlite3_bind_double");
            sqlite.Bind(table.bind_text, "sqlite3_bind_text");
            sqlite.Bind(table.bind_blob, "sqlite3_bind_blob");
            sqlite.Bind(table.column_count, "sqlite3_column_count");
            sqlite.Bind(table.column_name, "sqlite3_column_name");
            sqlite.Bind(table.column_decltype, "sqlite3_column_decltype");
            sqlite.Bind(table.column_type, "sqlite3_column_type");
            sqlite.Bind(table.column_int64, "sqlite3_column_int64");
            sqlite.Bind(table.column_double, "sqlite3_column_double");
            sqlite.Bind(table.column_text, "sqlite3_column_text");
            sqlite.Bind(table.column_blob, "sqlite3_column_blob");
            sqlite.Bind(table.column_bytes, "sqlite3_column_bytes");
        });
}

} // namespace zelvo
