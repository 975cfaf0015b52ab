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

// A template that cannot be prepared: an expression, data set or field it names is unknown.
// Beside the message for the log it says what is wrong in the operator's words (German).
class ETemplateError : public EReportError
{
public:
    ETemplateError(QString AMessage, QString AOperatorText)
        : EReportError(std::move(AMessage)), FOperatorText(std::move(AOperatorText))
    {
    }
    const QString& operatorText() const { return FOperatorText; }
    QString className() const override { return QStringLiteral("ETemplateError"); }

private:
    QString FOperatorText;
};

// A printer queue that does not take the job now (stopped, rejecting jobs, or refusing this one).
// Beside the message for the log it says so in the operator's words (German), naming the printer.
class EPrinterRefusal : public EReportError
{
public:
    EPrinterRefusal(QString AMessage, QString AOperatorText)
        : EReportError(std::move(AMessage)), FOperatorText(std::move(AOperatorText))
    {
    }
    const QString& operatorText() const { return FOperatorText; }
    QString className() const override { return QStringLiteral("EPrinterRefusal"); }

private:
    QString FOperatorText;
};

} // namespace zelvo
