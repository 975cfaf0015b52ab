/*
 * Asks CUPS whether a print queue refuses jobs and what went wrong with the last submission. Both
 * functions take the bound libcups functions from Cups() and call through that table. queueState
 * reads the options of the queue's destination. lastSubmissionError ignores the printer name and
 * reads the status CUPS keeps for the calling thread, so it has to run on the submitting thread
 * before another CUPS call there.
 */
#include "PrinterQueue.h"

#include "OnDemandLibrary.h"

#include <cups/cups.h>

namespace zelvo {

namespace {

// libcups is opened at the first print (TOnDemandLibrary), not at program start; Qt's print
// support opens the same library then.
struct TCupsLibrary
{
    decltype(&cupsGetNamedDest) getNamedDest;
    decltype(&cupsGetOption) getOption;
    decltype(&cupsFreeDests) freeDests;
    decltype(&cupsLastError) lastError;
    decltype(&cupsLastErrorString) lastErrorString;
};

const TCupsLibrary& Cups()
{
    return OnDemandTable<TCupsLibrary>("libcups.so.2", [](const TOnDemandLibrary& cups, TCupsLibrary& table) {
        cups.Bind(table.getNamedDest, "cupsGetNamedDest");
        cups.Bind(table.getOption, "cupsGetOption");
        cups.Bind(table.freeDests, "cupsFreeDests");
        cups.Bind(table.lastError, "cupsLastError");
        cups.Bind(table.lastErrorString, "cupsLastErrorString");
    });
}

} // namespace

TQueueState queueState(const QString& APrinterName)
{
    const TCupsLibrary& cups = Cups();
    TQueueState state;
    cups_dest_t* dest = cups.getNamedDest(CUPS_HTTP_DEFAULT, APrinterName.toUtf8().constData(), nullptr);
    if (!dest)
        return state;
    // A missing option becomes an empty string, whose toInt() is 0, so neither test below matches
    // it.
    const auto option = [&cups, dest](const char* AName) {
        return QString::fromUtf8(cups.getOption(AName, dest->num_options, dest->options));
    };
    if (option("printer-is-accepting-jobs") == QLatin1String("false"))
        state.refusal = TQueueRefusal::Rejecting;
    else if (option("printer-state").toInt() == IPP_PSTATE_STOPPED)
        state.refusal = TQueueRefusal::Stopped;
    // Copied before freeDests, which releases the option texts together with dest.
    state.message = option("printer-state-message");
    cups.freeDests(1, dest);
    return state;
}

QString lastSubmissionError(const QString&)
{
    const TCupsLibrary& cups = Cups();
    return cups.lastError() <= IPP_STATUS_OK_EVENTS_COMPLETE ? QString()
                                                             : QString::fromUtf8(cups.lastErrorString());
}

} // namespace zelvo
