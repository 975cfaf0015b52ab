#pragma once

#include "Exceptions.h"

namespace zelvo {

// Every failure of the report engine: loading, saving, preparing, printing, exporting.
// The message starts with the operation ("Report.Print: no default printer").
class EReportError : public Exception
{
public:
    using Exception::Exception;
    QString className() const override { return QStringLiteral("EReportError"); }
};

// A failure the operator is told of in their own words (German), beside the message for the log.
class EToldReportError : public EReportError
{
public:
    EToldReportError(QString AMessage, QString AOperatorText)
        : EReportError(std::move(AMessage)), FOperatorText(std::move(AOperatorText))
    {
    }
    const QString& operatorText() const { return FOperatorText; }

private:
    QString FOperatorText;
};

// A template that cannot be prepared: an expression, data set or field it names is unknown.
class ETemplateError : public EToldReportError
{
public:
    using EToldReportError::EToldReportError;
    QString className() const override { return QStringLiteral("ETemplateError"); }
};

// A printer queue that does not take the job now (stopped, rejecting jobs, or refusing this one);
// the operator's text names the printer.
class EPrinterRefusal : public EToldReportError
{
public:
    using EToldReportError::EToldReportError;
    QString className() const override { return QStringLiteral("EPrinterRefusal"); }
};

} // namespace zelvo
