#pragma once

#include <QString>

namespace zelvo {

// Whether a printer's queue (CUPS on Linux, the spooler on Windows) takes a job now. A stopped queue keeps a
// job until someone starts it again, which may be after the operator printed the tickets once more; a queue
// that rejects jobs drops it. Either way the tickets would not come out now, so such a queue is named
// instead.
enum class TQueueRefusal
{
    None,
    Stopped,
    Rejecting
};

struct TQueueState
{
    TQueueRefusal refusal = TQueueRefusal::None;
    QString message; // what the queue says of its state, if anything
};

TQueueState queueState(const QString& APrinterName);

// What went wrong with the last job this thread handed to the printer APrinterName; empty when its
// queue took it.
QString lastSubmissionError(const QString& APrinterName);

} // namespace zelvo
