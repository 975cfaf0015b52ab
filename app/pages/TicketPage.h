#pragma once

// The ticket page: a button per ticket kind of the hotspot's catalogue, the number of tickets to
// buy (1–10) on a track bar and its badge on the first button. A press buys that many tickets of
// its kind, writes them into the sales journal and prints them, or leaves them in the preview.
//
// TicketPage.cpp builds the page and labels its buttons; TicketSale.cpp makes the sale.

#include "SalesJournal.h"

#include <QWidget>
#include <memory>
#include <optional>

class QFrame;
class QPushButton;
class QSlider;

namespace zelvo {

class Report;
class TGridLayout;
class TLabel;
class TServerCalls;
class TStringTable;
class UserDataSet;

class TfraTickets : public QWidget
{
    Q_OBJECT

public:
    // ACalls: the window's server calls.
    explicit TfraTickets(TServerCalls* ACalls, QWidget* AParent = nullptr);
    ~TfraTickets() override;

    // The "Ticket" tile: fetches the catalogue of the hotspot logged in; ShowTickets follows once
    // the buttons show it.
    void LoadCatalogue();
    // Labels the ticket buttons from TicketList for the count on the track bar.
    void AssignTicketList();
    // The price of row AIndex of TicketList, e.g. "2,50 €".
    QString GetPriceStr(int AIndex) const;
    // A catalogue's price cell, formatted as GetPriceStr does.
    static QString PriceStr(const QString& APrice);
    void tbCreateTicketCountChange();
    void SpeedButton2Click(QObject* Sender);
    // "Drucken" under the preview: prints the prepared tickets. True when they are printed, the
    // track bar back at one ticket; a failure has been told.
    bool PrintPrepared();

    // Sizes the buttons to the grid, four across and two down when ALandscape, else two across
    // and four down, and fits their texts.
    void Arrange(bool ALandscape);

    // The window ends while a purchase waits for its reply: the purchase is journaled as of
    // unknown outcome and forgotten.
    void AbandonPurchase();
    // "Abmelden": the catalogue of the operator who left is forgotten.
    void ClearCatalogue();
    // The window closes: the tables go, and a reply that comes later finds nothing to fill.
    void FreeTables();

    TGridLayout* GridLayout2;
    // Eight ticket buttons, each holding its label lbTicket0..7; the count badge on the first.
    QPushButton* SpeedButton2;
    QPushButton* SpeedButton3;
    QPushButton* SpeedButton4;
    QPushButton* SpeedButton7;
    QPushButton* SpeedButton8;
    QPushButton* SpeedButton9;
    QPushButton* SpeedButton10;
    QPushButton* SpeedButton11;
    TLabel* lbTicket[8];
    QFrame* Rectangle3;
    TLabel* Label16;
    QSlider* tbCreateTicketCount;

    // The ticket report, printing through the template in use (its preview is the window's), and
    // its data set "TicketDaten": the tickets of the last purchase.
    Report* TicketBeleg;
    std::unique_ptr<UserDataSet> udsTicket;

signals:
    // The catalogue is on the buttons: the page is to be shown.
    void ShowTickets();
    // The sold tickets wait in the preview, to be printed from there.
    void ShowPreview();

private:
    void Build();
    // Sizes each ticket button's text so that it fits its button.
    void FitTicketLabels();
    // True while this page is the active one of the page control it is on.
    bool Active() const;
    void CatalogueReply(const QString& AReply);
    void PurchaseReply(const QString& AReply);
    // A purchase whose call failed: told with the sale it was, and journaled as of unknown
    // outcome unless the server certainly refused it.
    void PurchaseFailed(const QString& AText);
    // "3 × 60 Minuten": the purchase under way.
    QString PurchaseText() const;
    // The value handler of udsTicket: a cell of TicketReceipt.
    QVariant TicketDaTicketcodetenGetValue(const QString& VarName, int ARecord) const;
    // The tickets of a purchase reply into ATickets. A reply that is not a list of tickets is
    // shown to the operator with what the server said; false.
    bool ReadPurchasedTickets(const QString& AReply, TStringTable& ATickets);
    // Prepares TicketReceipt through the template in use. A template that does not prepare or
    // does not show every code is named to the operator, and the standard template prepares the
    // tickets instead; false then.
    bool PrepareTickets();
    // Why the template in use is empty, in the operator's words.
    QString EmptyTemplateFault() const;
    // Prints the prepared tickets. A failure is told to the operator (AKept says where the
    // tickets stay) and gives false.
    bool PrintTickets(const QString& AKept);
    // The tickets of a sale are printed: the track bar goes back to one ticket.
    void SaleCompleted();

    // Writes the tickets of TicketReceipt into the sales journal before they are shown or
    // printed. A journal that cannot take them is told to the operator; the tickets stay
    // printable all the same.
    void JournalPurchase();
    // The print state of the last purchase's tickets.
    void JournalPrintState(TPrintState AState);
    // A purchase under way whose outcome is not known (no reply, or none that can be read): one
    // row of outcome "unknown" with its count and no code.
    void JournalUnknownPurchase();

    TServerCalls* FCalls;
    // Ticket kinds of the catalogue.
    std::unique_ptr<TStringTable> TicketList;
    // Rows of the last purchase: Ticketcode|Dauer|Geraete|Betrag.
    std::unique_ptr<TStringTable> TicketReceipt;
    // Row in TicketList of the kind being bought.
    int CurrentTicketId = 0;
    // A ticket kind as a button shows it: the cells of its catalogue row.
    struct TTicketKind
    {
        QString Key;
        QString Minutes;
        QString Price;
    };
    // The kinds the eight buttons show, from the catalogue they were labelled from.
    TTicketKind FShownKinds[8];
    // The purchase under way, as the pressed button showed it: a catalogue that arrives meanwhile
    // changes nothing of it. One at a time.
    struct TPurchase
    {
        TTicketKind Kind;
        int Count = 0;
        QString HotspotId;
        QString LogindataId;
    };
    std::optional<TPurchase> FPurchase;
    // Journal ids of the last purchase's tickets.
    QList<qint64> FSaleIds;
};

} // namespace zelvo
