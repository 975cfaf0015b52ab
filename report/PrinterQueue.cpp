/*
 * Asks CUPS whether a printer's queue takes a job now, and afterwards whether the last request
 * went through; neither call changes anything at the printer.
 */
#include "PrinterQueue.h"

#include <cups/cups.h>

namespace zelvo {

TQueueState queueState(const QString& APrinterName)
{
    TQueueState state;
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, APrinterName.toUtf8().constData(), nullptr);
    // A printer CUPS does not know leaves the default state, so it counts as no refusal here.
    if (!dest)
        return state;
    const auto option = [dest](const char* AName) {
        return QString::fromUtf8(cupsGetOption(AName, dest->num_options, dest->options));
    };
    // Asked before the stopped state: a queue that is both would drop the job, not keep it.
    if (option("printer-is-accepting-jobs") == QLatin1String("false"))
        state.refusal = TQueueRefusal::Rejecting;
    else if (option("printer-state").toInt() == IPP_PSTATE_STOPPED)
        state.refusal = TQueueRefusal::Stopped;
    state.message = option("printer-state-message");
    cupsFreeDests(1, dest);
    return state;
}

QString lastSubmissionError()
{
    return cupsLastError() <= IPP_STATUS_OK_EVENTS_COMPLETE ? QString()
                                                            : QString::fromUtf8(cupsLastErrorString());
}

} // namespace zelvo
