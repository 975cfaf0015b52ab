// The main window's page "Verkäufe".

#include "PirkoMainU.h"
#include "SalesPage.h"
#include "TAniIndicator.h"
#include "TMultiView.h"

#include <QDate>
#include <QPushButton>
#include <QVBoxLayout>

namespace zelvo {

void TfrmMain::BuildSalesPage()
{
    auto* page = new QVBoxLayout(tiSales);
    page->setContentsMargins(0, 0, 0, 0);
    fraSales = new TfraSales(TicketBeleg, AniInd, tiSales);
    page->addWidget(fraSales);
    connect(ListBoxItemSales, &QPushButton::clicked, this, &TfrmMain::ListBoxItemSalesClick);
}

void TfrmMain::ListBoxItemSalesClick()
{
    // The drawer is closed before the slide, so it does not cover the page that opens.
    MultiView1->hideMaster();
    // The date is read at each click, so a window left open past midnight asks for the new day.
    fraSales->ShowDay(QDate::currentDate());
    SlideTo(tiSales);
}

} // namespace zelvo
