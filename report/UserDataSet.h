#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace zelvo {

// A data set that holds no data: the report asks the host for each value by field name and record
// number (0 for the first record) while it is prepared. The host sets the record count.
class UserDataSet
{
public:
    using ValueCallback = std::function<QVariant(const QString& AField, int ARecord)>;

    UserDataSet(QString AName, QStringList AFields);

    const QString& name() const { return FName; }
    void setName(const QString& AName) { FName = AName; }
    const QStringList& fields() const { return FFields; }
    void setFields(const QStringList& AFields) { FFields = AFields; }
    bool hasField(const QString& AField) const { return FFields.contains(AField, Qt::CaseInsensitive); }

    int recordCount() const { return FRecordCount; }
    void setRecordCount(int ACount);

    // The record the report is printing now; the callback also gets it as its argument.
    int currentRecord() const { return FCurrentRecord; }
    void setCurrentRecord(int ARecord) { FCurrentRecord = ARecord; }

    void setValueCallback(ValueCallback ACallback) { FValue = std::move(ACallback); }
    // The value of a field of the current record. Throws EReportError for an unknown field.
    QVariant value(const QString& AField) const;

private:
    QString FName;
    QStringList FFields;
    int FRecordCount = 0;
    int FCurrentRecord = 0;
    ValueCallback FValue;
};

} // namespace zelvo
