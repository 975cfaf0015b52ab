// The main window's home tiles, which open their pages, and the preview page: the prepared tickets
// printed or saved as a PDF.

#include "Exceptions.h"
#include "OrvelErrors.h"
#include "OrvelFMXUtils.h"
#include "OrvelFileUtils.h"
#include "OrvelUtils.h"
#include "PirkoMainU.h"
#include "Report.h"
#include "ReportPreview.h"
#include "TicketPage.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLayout>
#include <QPushButton>
#include <QToolButton>

namespace zelvo {

// Builds the preview inside frxPreview1 and hands it to TicketBeleg, then wires the page's
// signals. The two lambdas let the ticket frame ask for a page change without knowing the window's
// pages.
void TfrmMain::CreateTicketWork()
{
    frxPreview = new ReportPreview(frxPreview1);
    frxPreview->setObjectName(QStringLiteral("frxPreview"));
    frxPreview1->layout()->addWidget(frxPreview);
    TicketBeleg->setPreview(frxPreview);
    connect(fraTickets, &TfraTickets::ShowTickets, this, [this] { SlideTo(tiCreateTicket); });
    connect(fraTickets, &TfraTickets::ShowPreview, this, [this] { SlideTo(tiTicketVorschau); });

    connect(Layout1, &QToolButton::clicked, this, &TfrmMain::Layout1Click);
    connect(Layout2, &QToolButton::clicked, this, &TfrmMain::Layout2Click);
    connect(Layout3, &QToolButton::clicked, this, &TfrmMain::Layout3Click);
    connect(Layout4, &QToolButton::clicked, this, &TfrmMain::Layout4Click);
    connect(Button1, &QPushButton::clicked, this, &TfrmMain::Button1Click);
    connect(btnSavePdf, &QPushButton::clicked, this, &TfrmMain::btnSavePdfClick);
    // Both buttons print through the same handler, so a change to Button1Click affects Button2 as
    // well.
    connect(Button2, &QPushButton::clicked, this, &TfrmMain::Button1Click);
}

// Unlike the check and cancel tiles, this one does not slide by itself: the create page comes into
// view when the frame emits ShowTickets.
void TfrmMain::Layout1Click()
{
    fraTickets->LoadCatalogue();
}

void TfrmMain::Layout4Click()
{
    Info(QStringLiteral("func_kassenabschlag noch nicht aktiviert (wegen Datenänderung in Prod.?!)"));
}

void TfrmMain::Button1Click()
{
    // The window slides back only when PrintPrepared returns true; otherwise the operator stays on
    // the current page.
    if (fraTickets->PrintPrepared())
        SlideTo(tiCreateTicket, TTransitionDirection::Reversed);
}

void TfrmMain::btnSavePdfClick()
{
    // Date and time name the file; a second save within the same second gets a number.
    const QString stem =
        QDir(GetDocPath())
            .filePath(QStringLiteral("Tickets-") +
                      QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")));
    QString file = stem + QStringLiteral(".pdf");
    // Counting starts at 2 because the plain name is the first file: with stem.pdf and stem-2.pdf
    // present, the loop stops at stem-3.pdf.
    for (int n = 2; QFile::exists(file); ++n)
        file = stem + QStringLiteral("-%1.pdf").arg(n);
    try {
        TicketBeleg->exportPdf(file);
    } catch (const std::exception& e) {
        // The cause goes to the log, while the operator sees only the path that failed. The return
        // below keeps the success message from following.
        LogE(QStringLiteral("SavePdf:") + ExceptionMessage(e));
        Error(QStringLiteral("Die Tickets konnten nicht als PDF gespeichert werden: ") +
              QDir::toNativeSeparators(file));
        return;
    }
    LogI(QStringLiteral("SavePdf:") + file);
    Info(QStringLiteral("Die Tickets sind gespeichert in\n%1").arg(QDir::toNativeSeparators(file)));
}

} // namespace zelvo
