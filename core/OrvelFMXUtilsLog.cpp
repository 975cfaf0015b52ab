// The lines of the in-memory log, for the log page and whoever else shows them.

#include "OrvelClasses.h"
#include "OrvelFMXUtils.h"
#include "OrvelUtils.h"

namespace zelvo {

QStringList LogLinesFrom(int AFirst)
{
    QStringList lines;
    if (!stLog)
        return lines;
    TStringTable* log = stLog->LockList();
    try {
        for (int i = AFirst; i < log->Count(); ++i)
            lines.append(log->GetStrings(i));
    } catch (...) {
        stLog->UnlockList();
        throw;
    }
    stLog->UnlockList();
    return lines;
}

void MergeLog(QStringList& AStrings)
{
    AStrings.append(LogLinesFrom(int(AStrings.size())));
}

} // namespace zelvo
