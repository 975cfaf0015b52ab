#pragma once

#include "PreparedReport.h"
#include "QrScan.h"
#include "Report.h"
#include "UserDataSet.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace zelvo::test {

// "TicketDaten" with the four fields every ticket template reads; codes are "TC0001", "TC0002", ….
class TicketData : public UserDataSet
{
public:
    explicit TicketData(int ACount);
    QStringList asked; // "field:record" for every value the report asked for
};

QString ticketCode(int ARecord);

// The texts of the memos on a prepared page, by object name (the last one wins).
QString memoText(const PreparedPage& APage, const QString& AName);
const ReportObject* findPrepared(const PreparedPage& APage, const QString& AName);
int bandCount(const PreparedPage& APage, ReportBand::Kind AKind);

// A word of a PDF page as pdftotext places it, in millimetres from the page's top-left corner.
struct PdfWord
{
    QString text;
    QRectF rect;
};
std::vector<PdfWord> pdfWords(const QString& AFileName, int APage);

// Runs pdftotext on a file (pages AFirst..ALast, 0 = all) and returns the text.
QString pdfText(const QString& AFileName, int AFirst = 0, int ALast = 0);

// The size of every page of a PDF in millimetres, as pdfinfo reads it.
std::vector<QSizeF> pdfPageSizes(const QString& AFileName);

// A prepared page painted as a printer of ADpi puts it on paper.
QImage renderedPage(const PreparedReport& AReport, int APage, int ADpi);

// What zbarimg reads from the QR codes of a picture (QrScan.h reads files and PDFs).
QStringList scanQrCodes(const QImage& AImage);

} // namespace zelvo::test
