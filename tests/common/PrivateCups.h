#pragma once

// A private CUPS daemon (scripts/test-services/run-cups-pdf.sh) for tests that print for real.
// Every queue's jobs come out as PDF files, and every document a program sends stays in the
// spool folder as the program sent it, so tests read its words and where they stand.

#include "WaitFor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <stdexcept>

namespace zelvo::test {

// PPDs of real laser printer models, shipped by cups-filters.
// Letter by default, margins of 6 and 13 mm, no custom page sizes:
inline const QString KPpdHpColorLaserJet =
    QStringLiteral("/usr/share/ppd/cupsfilters/HP-Color_LaserJet_CM3530_MFP-PDF.ppd");
// A4 by default, margins of 4 mm, custom page sizes:
inline const QString KPpdFujiXeroxDocuPrint =
    QStringLiteral("/usr/share/ppd/cupsfilters/Fuji_Xerox-DocuPrint_CM305_df-PDF.ppd");

class TPrivateCups
{
public:
    // The PDF queue, and a queue for each of AModelPpds; the first of those is the default
    // printer, else the PDF queue is. Points this process's CUPS_SERVER at the daemon, which ends
    // after ALifetimeSeconds at the latest.
    explicit TPrivateCups(const QStringList& AModelPpds = {}, int ALifetimeSeconds = 600)
    {
        FProcess.setProgram(qEnvironmentVariable("ZELVO_SOURCE_DIR") +
                            QStringLiteral("/scripts/test-services/run-cups-pdf.sh"));
        FProcess.setArguments(QStringList{QStringLiteral("0"), QString::number(ALifetimeSeconds)} +
                              AModelPpds);
        FProcess.start();
        QElapsedTimer timer;
        timer.start();
        while (FOutput.isEmpty() && timer.elapsed() < 60000) {
            if (!FProcess.canReadLine() && !FProcess.waitForReadyRead(200)) {
                if (FProcess.state() == QProcess::NotRunning)
                    break;
                continue;
            }
            const QStringList words = QString::fromUtf8(FProcess.readLine()).trimmed().split(u' ');
            if (words.size() == 3 && words[0] == QLatin1String("QUEUE"))
                FQueues.append(words[1]);
            if (words.size() == 4 && words[0] == QLatin1String("READY")) {
                qputenv("CUPS_SERVER", QStringLiteral("127.0.0.1:%1").arg(words[1]).toUtf8());
                FOutput = words[2];
                FSpool = words[3];
            }
        }
        if (FOutput.isEmpty())
            throw std::runtime_error("CUPS does not start: " + FProcess.readAllStandardError().toStdString());
    }
    ~TPrivateCups()
    {
        FProcess.terminate();
        if (!FProcess.waitForFinished(10000))
            FProcess.kill();
    }

    // The queue names: the PDF queue first, then one per model PPD, in order.
    QStringList Queues() const { return FQueues; }

    QStringList Pdfs() const
    {
        return QDir(FOutput).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Time);
    }
    // The documents of all jobs as the programs sent them, in job order.
    QStringList Documents() const
    {
        QStringList documents = QDir(FSpool).entryList({QStringLiteral("d*-001")}, QDir::Files, QDir::Name);
        for (QString& document : documents)
            document = QDir(FSpool).filePath(document);
        return documents;
    }
    // Once ACount jobs in all have come out: their documents; fewer if the jobs do not come.
    QStringList WaitForDocuments(int ACount) const
    {
        QStringList documents;
        WaitFor(
            [&] {
                documents = Documents();
                return Pdfs().size() >= ACount && documents.size() >= ACount;
            },
            60000);
        return documents;
    }
    // Once the only job has come out: the text of the document the program sent (the redrawn
    // output loses its text); empty if no job came.
    QString WaitForOnePdf() const
    {
        const QStringList documents = WaitForDocuments(1);
        if (documents.size() != 1)
            return {};
        QProcess pdftotext;
        pdftotext.start(QStringLiteral("pdftotext"), {documents[0], QStringLiteral("-")});
        pdftotext.waitForFinished(10000);
        return pdftotext.exitCode() == 0 ? QString::fromUtf8(pdftotext.readAllStandardOutput()) : QString();
    }

private:
    QProcess FProcess;
    QStringList FQueues;
    QString FOutput;
    QString FSpool;
};

} // namespace zelvo::test
