/*
 * Shows a prepared report one page at a time, with buttons and keys for paging and zooming. The
 * preview holds the whole state (report, page index, zoom); the page view inside the scroll area
 * keeps no copy and reads it back whenever it sizes or paints itself. A setter stores the new
 * value first, then calls updateControls, which brings labels, buttons, page size and screen
 * reader text into line, and emits its signal last, so a listener finds everything up to date.
 */
#include "ReportPreview.h"

#include "ReportRenderer.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

namespace zelvo {

namespace {

// Added on both sides by updateSize and taken off again by zoomToWidth; the two must agree, or a
// page fitted to the width would not fit.
constexpr int PageMargin = 12; // pixels of grey around the page
constexpr int KFocusRing = 3;  // width of the ring round the focused preview

QToolButton* makeButton(QWidget* AParent, const QString& AName, const QString& AText, const QString& AToolTip)
{
    auto* button = new QToolButton(AParent);
    button->setObjectName(AName);
    button->setText(AText);
    button->setToolTip(AToolTip);
    // The symbol is what the eye reads; a screen reader says what it does.
    button->setAccessibleName(AToolTip);
    button->setMinimumSize(44, 44); // touch size
    return button;
}

} // namespace

// Paints the current page at the preview's zoom.
class PreviewPageView : public QWidget
{
public:
    explicit PreviewPageView(ReportPreview* APreview) : QWidget(nullptr), FPreview(APreview)
    {
        setObjectName(QStringLiteral("previewPage"));
    }

    // Zoom 1 is the page's real size at the screen's logical resolution: at 96 dpi a millimetre is
    // 96 / 25.4 = 3.78 pixels, so an A4 page 210 mm wide takes 793 pixels, and the view 817 with
    // its margins.
    double pixelsPerMm() const { return FPreview->zoom() * logicalDpiX() / 25.4; }

    void updateSize()
    {
        const auto report = FPreview->preparedReport();
        if (!report || report->pages.empty()) {
            // Without a page the view shrinks to a dot, so no scroll range is left over from an
            // earlier report.
            setFixedSize(1, 1);
            return;
        }
        const double scale = pixelsPerMm();
        setFixedSize(int(report->page.width * scale) + 2 * PageMargin,
                     int(report->page.height * scale) + 2 * PageMargin);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const auto report = FPreview->preparedReport();
        if (!report || report->pages.empty())
            return;
        QPainter painter(this);
        const double scale = pixelsPerMm();
        const QRectF pageRect(PageMargin, PageMargin, report->page.width * scale,
                              report->page.height * scale);
        // The shadow goes first, so that the white page covers all of it but a strip at the right
        // and bottom; its offset has to stay below PageMargin or the widget's edge cuts it off.
        painter.fillRect(pageRect.translated(3, 3), QColor(0, 0, 0, 60));
        painter.fillRect(pageRect, Qt::white);
        // The page's own origin lands at the inner corner of the margin. The index is valid
        // because setPreparedReport resets it and setCurrentPage clamps it.
        renderPage(painter, report->pages.at(FPreview->currentPage()),
                   MmScale{scale, scale, pageRect.topLeft()});
    }

private:
    // Not owned. The view sits in the preview's scroll area and is destroyed along with it.
    ReportPreview* FPreview;
};

ReportPreview::ReportPreview(QWidget* AParent) : QWidget(AParent)
{
    FFirst =
        makeButton(this, QStringLiteral("btnFirstPage"), QStringLiteral("|◀"), QStringLiteral("Erste Seite"));
    FPrevious = makeButton(this, QStringLiteral("btnPreviousPage"), QStringLiteral("◀"),
                           QStringLiteral("Vorherige Seite"));
    FNext =
        makeButton(this, QStringLiteral("btnNextPage"), QStringLiteral("▶"), QStringLiteral("Nächste Seite"));
    FLast =
        makeButton(this, QStringLiteral("btnLastPage"), QStringLiteral("▶|"), QStringLiteral("Letzte Seite"));
    auto* zoomOutButton =
        makeButton(this, QStringLiteral("btnZoomOut"), QStringLiteral("−"), QStringLiteral("Verkleinern"));
    auto* zoomInButton =
        makeButton(this, QStringLiteral("btnZoomIn"), QStringLiteral("+"), QStringLiteral("Vergrößern"));
    auto* widthButton =
        makeButton(this, QStringLiteral("btnZoomWidth"), QStringLiteral("↔"), QStringLiteral("Seitenbreite"));
    FPageLabel = new QLabel(this);
    FPageLabel->setObjectName(QStringLiteral("labPage"));
    FZoomLabel = new QLabel(this);
    FZoomLabel->setObjectName(QStringLiteral("labZoom"));

    connect(FFirst, &QToolButton::clicked, this, &ReportPreview::firstPage);
    connect(FPrevious, &QToolButton::clicked, this, &ReportPreview::previousPage);
    connect(FNext, &QToolButton::clicked, this, &ReportPreview::nextPage);
    connect(FLast, &QToolButton::clicked, this, &ReportPreview::lastPage);
    connect(zoomOutButton, &QToolButton::clicked, this, &ReportPreview::zoomOut);
    connect(zoomInButton, &QToolButton::clicked, this, &ReportPreview::zoomIn);
    connect(widthButton, &QToolButton::clicked, this, &ReportPreview::zoomToWidth);

    auto* bar = new QHBoxLayout;
    for (QWidget* widget :
         {static_cast<QWidget*>(FFirst), static_cast<QWidget*>(FPrevious), static_cast<QWidget*>(FPageLabel),
          static_cast<QWidget*>(FNext), static_cast<QWidget*>(FLast)})
        bar->addWidget(widget);
    bar->addStretch();
    for (QWidget* widget : {static_cast<QWidget*>(zoomOutButton), static_cast<QWidget*>(FZoomLabel),
                            static_cast<QWidget*>(zoomInButton), static_cast<QWidget*>(widthButton)})
        bar->addWidget(widget);

    FView = new PreviewPageView(this);
    FScroll = new QScrollArea(this);
    FScroll->setObjectName(QStringLiteral("previewScroll"));
    FScroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    FScroll->setBackgroundRole(QPalette::Dark);
    // The scroll area takes ownership of the view. It does not resize its widget by default, so
    // the fixed size set in updateSize decides the scroll range.
    FScroll->setWidget(FView);
    // The preview takes the keys itself (pages, zoom); the scroll area is no tab stop of its own.
    FScroll->setFocusPolicy(Qt::NoFocus);

    auto* layout = new QVBoxLayout(this);
    // Room for the focus ring.
    layout->setContentsMargins(KFocusRing, KFocusRing, KFocusRing, KFocusRing);
    layout->addLayout(bar);
    layout->addWidget(FScroll, 1);
    setFocusPolicy(Qt::StrongFocus);
    // Has to come last: it uses the labels, the paging buttons and the view created above.
    updateControls();
}

ReportPreview::~ReportPreview() = default;

// A null report is allowed and shows as no pages. The page index goes back to 0 before the
// refresh, since the old one may lie beyond the new report's end; the zoom stays. The signal is
// sent even if the index was 0 already, because the pages behind it have changed.
void ReportPreview::setPreparedReport(std::shared_ptr<const PreparedReport> AReport)
{
    FReport = std::move(AReport);
    FPage = 0;
    updateControls();
    emit currentPageChanged(FPage);
}

int ReportPreview::pageCount() const
{
    return FReport ? int(FReport->pages.size()) : 0;
}

QString ReportPreview::pageText() const
{
    if (pageCount() == 0)
        return QStringLiteral("Keine Seiten");
    return QStringLiteral("Seite %1 von %2").arg(FPage + 1).arg(pageCount());
}

void ReportPreview::setCurrentPage(int APage)
{
    // With 3 pages, 7 becomes 2 and -1 becomes 0. The inner max keeps the upper bound at 0 when
    // there are no pages, as std::clamp needs a range that is not reversed.
    const int page = std::clamp(APage, 0, std::max(pageCount() - 1, 0));
    if (page == FPage)
        return;
    FPage = page;
    updateControls();
    // A new page starts at its top, however far down the last one was scrolled; the horizontal
    // position is kept.
    FScroll->verticalScrollBar()->setValue(0);
    emit currentPageChanged(FPage);
}

void ReportPreview::setZoom(double AZoom)
{
    const double zoom = std::clamp(AZoom, MinZoom, MaxZoom);
    // Also ends the call when the zoom is already at a limit, so repeated steps there send no
    // signal.
    if (qFuzzyCompare(zoom, FZoom))
        return;
    FZoom = zoom;
    updateControls();
    emit zoomChanged(FZoom);
}

void ReportPreview::zoomToWidth()
{
    if (!FReport)
        return;
    const double available = FScroll->viewport()->width() - 2 * PageMargin;
    // Divides the free pixels by the page's width at zoom 1, the reverse of pixelsPerMm: a
    // viewport of 817 pixels leaves 793 for an A4 page 793.7 wide at 96 dpi, a zoom of about
    // 0.999. setZoom still clamps the result, so a very narrow window may need scrolling.
    setZoom(available / (FReport->page.width * FView->logicalDpiX() / 25.4));
}

void ReportPreview::paintEvent(QPaintEvent*)
{
    if (!hasFocus())
        return;
    QPainter painter(this);
    painter.setPen(
        QPen(palette().color(QPalette::Highlight), KFocusRing, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    // The pen is centred on the rectangle's line, so moving it in by half the pen's width puts the
    // ring exactly on the outer 3 pixels, which the layout margins keep free.
    painter.drawRect(
        QRectF(rect()).adjusted(KFocusRing / 2.0, KFocusRing / 2.0, -KFocusRing / 2.0, -KFocusRing / 2.0));
}

void ReportPreview::focusInEvent(QFocusEvent* AEvent)
{
    QWidget::focusInEvent(AEvent);
    // The ring depends on the focus, so gaining or losing it calls for a repaint.
    update();
}

void ReportPreview::focusOutEvent(QFocusEvent* AEvent)
{
    QWidget::focusOutEvent(AEvent);
    update();
}

void ReportPreview::keyPressEvent(QKeyEvent* AEvent)
{
    switch (AEvent->key()) {
    case Qt::Key_PageDown:
        nextPage();
        break;
    case Qt::Key_PageUp:
        previousPage();
        break;
    case Qt::Key_Home:
        firstPage();
        break;
    case Qt::Key_End:
        lastPage();
        break;
    case Qt::Key_Plus:
        zoomIn();
        break;
    case Qt::Key_Minus:
        zoomOut();
        break;
    default:
        // The base class ignores the key, which lets it travel on to the parent, such as Escape to
        // a surrounding dialog.
        QWidget::keyPressEvent(AEvent);
    }
}

void ReportPreview::updateControls()
{
    FPageLabel->setText(pageText());
    // Rounded, not cut off: 1.15 * 100 is slightly below 115 in floating point and would read as
    // 114.
    FZoomLabel->setText(QStringLiteral("%1 %").arg(qRound(FZoom * 100)));
    FFirst->setEnabled(FPage > 0);
    FPrevious->setEnabled(FPage > 0);
    // Written as a sum so that it also holds without pages: 1 < 0 is false, and all four paging
    // buttons are off.
    FNext->setEnabled(FPage + 1 < pageCount());
    FLast->setEnabled(FPage + 1 < pageCount());
    FView->updateSize();
    // updateSize returns early without a page and then requests no repaint itself.
    FView->update();
    // A screen reader reads the page as its words: which page it is, and the texts printed on it.
    QStringList words;
    // A count above 0 also proves that FReport is not null.
    if (pageCount() > 0)
        for (const ReportObject& object : FReport->pages.at(FPage).objects)
            if (object.kind == ReportObject::Kind::Memo && !object.text.trimmed().isEmpty())
                words.append(object.text.simplified());
    FView->setAccessibleName(pageText());
    FView->setAccessibleDescription(words.join(QStringLiteral(", ")));
}

} // namespace zelvo
