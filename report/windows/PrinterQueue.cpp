/*
 * Reads a printer's state and the fate of its newest job from the Windows spooler. Both public
 * functions open the printer through openPrinter, whose handle closes itself, and fetch records of
 * varying size through spoolerInfo. A printer that cannot be opened or queried gives a default
 * state or an empty error text, the same as a queue with nothing to report.
 */
#include "PrinterQueue.h"

#include <QStringList>
#include <memory>
#include <vector>
#include <windows.h>
#include <winspool.h>

namespace zelvo {

namespace {

using TPrinterHandle = std::unique_ptr<void, decltype(&ClosePrinter)>;

TPrinterHandle openPrinter(const QString& APrinterName)
{
    // OpenPrinterW takes a writable name, hence the local copy. After a failure the handle is
    // null, and unique_ptr then does not call ClosePrinter.
    HANDLE printer = nullptr;
    std::wstring name = APrinterName.toStdWString();
    if (!OpenPrinterW(name.data(), &printer, nullptr))
        printer = nullptr;
    return TPrinterHandle(printer, &ClosePrinter);
}

// The spooler's structures have their texts behind them: the size comes from a first call.
template <typename TInfo, typename TCall> std::vector<BYTE> spoolerInfo(TCall ACall)
{
    // The first call has no buffer and only leaves the byte count in needed; 0, as for an empty
    // queue, ends here. If the data outgrows the buffer between the calls, the second one fails
    // and the result is empty too.
    DWORD needed = 0;
    ACall(nullptr, 0, &needed);
    if (needed < sizeof(TInfo))
        return {};
    std::vector<BYTE> buffer(needed);
    if (!ACall(buffer.data(), needed, &needed))
        return {};
    return buffer;
}

QString statusText(DWORD AStatus)
{
    const std::pair<DWORD, const char*> texts[] = {{PRINTER_STATUS_ERROR, "error"},
                                                   {PRINTER_STATUS_OFFLINE, "offline"},
                                                   {PRINTER_STATUS_PAPER_OUT, "out of paper"},
                                                   {PRINTER_STATUS_PAPER_JAM, "paper jam"},
                                                   {PRINTER_STATUS_DOOR_OPEN, "door open"},
                                                   {PRINTER_STATUS_USER_INTERVENTION, "needs attention"}};
    QStringList said;
    // Bits can be set together: offline without paper gives "offline, out of paper", while a
    // printer that is only paused gives an empty text.
    for (const auto& [bit, text] : texts)
        if (AStatus & bit)
            said << QLatin1String(text);
    return said.join(QStringLiteral(", "));
}

} // namespace

TQueueState queueState(const QString& APrinterName)
{
    TQueueState state;
    const TPrinterHandle printer = openPrinter(APrinterName);
    if (!printer)
        return state;
    const std::vector<BYTE> buffer =
        spoolerInfo<PRINTER_INFO_2W>([&](BYTE* AData, DWORD ASize, DWORD* ANeeded) {
            return GetPrinterW(printer.get(), 2, AData, ASize, ANeeded);
        });
    if (buffer.empty())
        return state;
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
    // A printer being deleted takes no more jobs; a paused one keeps them until it is resumed.
    if (info->Status & PRINTER_STATUS_PENDING_DELETION)
        state.refusal = TQueueRefusal::Rejecting;
    else if (info->Status & PRINTER_STATUS_PAUSED)
        state.refusal = TQueueRefusal::Stopped;
    state.message = statusText(info->Status);
    return state;
}

QString lastSubmissionError(const QString& APrinterName)
{
    const TPrinterHandle printer = openPrinter(APrinterName);
    if (!printer)
        return QString();
    DWORD count = 0;
    const std::vector<BYTE> buffer = spoolerInfo<JOB_INFO_1W>([&](BYTE* AData, DWORD ASize, DWORD* ANeeded) {
        return EnumJobsW(printer.get(), 0, 0xFFFFFFFF, 1, AData, ASize, ANeeded, &count);
    });
    if (buffer.empty())
        return QString();
    // The job handed over last is the queue's newest.
    const auto* jobs = reinterpret_cast<const JOB_INFO_1W*>(buffer.data());
    const JOB_INFO_1W* newest = nullptr;
    // Ids 12, 15 and 14 pick 15, wherever it stands in the list.
    for (DWORD i = 0; i < count; ++i)
        if (!newest || jobs[i].JobId > newest->JobId)
            newest = &jobs[i];
    if (!newest || !(newest->Status & (JOB_STATUS_ERROR | JOB_STATUS_BLOCKED_DEVQ | JOB_STATUS_DELETED)))
        return QString();
    // pStatus points into buffer, so its text is copied before buffer goes; it is null when the
    // job has no status text.
    return newest->pStatus ? QString::fromWCharArray(newest->pStatus) : QStringLiteral("job error");
}

} // namespace zelvo
