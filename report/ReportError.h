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

} // namespace zelvo
