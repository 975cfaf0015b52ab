#pragma once

// A small in-memory table: field definitions plus records of values. String
// tables are turned into one (ToMemTable) to be merged into a database table
// (BatchMerge), and program resources load into one (TableLoadFromResource).

#include "OrvelDBUtils.h"

#include <QList>
#include <QVariant>

namespace zelvo {

class TMemTable
{
public:
    QList<TFieldDef> FieldDefs;

    int FieldCount() const { return int(FieldDefs.size()); }
    // The position of the field, name compared without regard to case; -1 if none.
    int FieldIndex(const QString& AName) const
    {
        for (int i = 0; i < FieldDefs.size(); ++i) {
            if (FieldDefs[i].Name.compare(AName, Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    }

    int RecordCount() const { return int(FRecords.size()); }
    // Appends a record of null values; returns its index.
    int Append()
    {
        FRecords.append(QList<QVariant>(FieldDefs.size()));
        return int(FRecords.size()) - 1;
    }
    // A null QVariant stands for SQL null.
    QVariant Value(int ARecord, int AField) const { return FRecords.at(ARecord).at(AField); }
    void SetValue(int ARecord, int AField, const QVariant& AValue) { FRecords[ARecord][AField] = AValue; }

    // Removes the records and keeps the fields.
    void EmptyDataSet() { FRecords.clear(); }
    // Removes the records and the fields.
    void Clear()
    {
        FRecords.clear();
        FieldDefs.clear();
    }

private:
    QList<QList<QVariant>> FRecords;
};

} // namespace zelvo
