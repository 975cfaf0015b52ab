/*
 * Looks up report values on demand: a requested name is matched against the field list without
 * regard to case, and the host's callback gets the listed spelling with the current record number.
 */
#include "UserDataSet.h"

#include "ReportError.h"

namespace zelvo {

UserDataSet::UserDataSet(QString AName, QStringList AFields)
    : FName(std::move(AName)), FFields(std::move(AFields))
{
}

void UserDataSet::setRecordCount(int ACount)
{
    if (ACount < 0)
        throw EReportError(
            QStringLiteral("UserDataSet.SetRecordCount: %1 is not a record count").arg(ACount));
    FRecordCount = ACount;
}

QVariant UserDataSet::value(const QString& AField) const
{
    // Without a callback a known field gives an invalid QVariant; an unknown one throws either
    // way.
    for (const QString& field : FFields)
        if (field.compare(AField, Qt::CaseInsensitive) == 0)
            return FValue ? FValue(field, FCurrentRecord) : QVariant();
    throw EReportError(
        QStringLiteral("UserDataSet.Value: the data set \"%1\" has no field \"%2\"").arg(FName, AField));
}

} // namespace zelvo
