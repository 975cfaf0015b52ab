#pragma once

#include <QString>

namespace zelvo {

// Whether a CUPS queue takes a job now. A stopped queue keeps a job until someone starts it again,
// which may be after the operator printed the tickets once more; a queue that rejects jobs drops
// it. Either way the tickets would not come out now, so such a queue is named instead.
enum class TQueueRefusal
{
    None,
    Stopped,
    Rejecting
};

struct TQueueState
{
    TQueueRefusal refusal = TQueueRefusal::None;
    QString message; // what CUPS says of the queue's state, if anything
};

TQueueState queueState(const QString& APrinterName);

// What went wrong with the last job this thread handed to CUPS; empty when CUPS took it.
QString lastSubmissionError();

} // namespace zelvo
