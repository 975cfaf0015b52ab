#pragma once

#include "PreparedReport.h"

#include <QWidget>
#include <memory>

class QLabel;
class QScrollArea;
class QToolButton;

namespace zelvo {

class PreviewPageView;

// The embedded preview of prepared pages: one page at a time, with page navigation and zoom.
// The report hands it its pages after each prepare (Report::setPreview).
class ReportPreview : public QWidget
{
    Q_OBJECT

public:
    static constexpr double MinZoom = 0.25;
    static constexpr double MaxZoom = 4.0;

    explicit ReportPreview(QWidget* AParent = nullptr);
    ~ReportPreview() override;

    void setPreparedReport(std::shared_ptr<const PreparedReport> AReport);
    std::shared_ptr<const PreparedReport> preparedReport() const { return FReport; }
    int pageCount() const;
    int currentPage() const { return FPage; } // 0-based
    double zoom() const { return FZoom; }     // 1.0 shows the page at its real size
    QString pageText() const;                 // "Seite 1 von 2"

public slots:
    void setCurrentPage(int APage);
    void firstPage() { setCurrentPage(0); }
    void previousPage() { setCurrentPage(FPage - 1); }
    void nextPage() { setCurrentPage(FPage + 1); }
    void lastPage() { setCurrentPage(pageCount() - 1); }
    void setZoom(double AZoom);
    void zoomIn() { setZoom(FZoom * 1.25); }
    void zoomOut() { setZoom(FZoom / 1.25); }
    void zoomToWidth();

signals:
    void currentPageChanged(int APage);
    void zoomChanged(double AZoom);

protected:
    // The focused preview wears a ring in the highlight colour round its bar and page.
    void paintEvent(QPaintEvent* AEvent) override;
    void focusInEvent(QFocusEvent* AEvent) override;
    void focusOutEvent(QFocusEvent* AEvent) override;
    void keyPressEvent(QKeyEvent* AEvent) override;

private:
    void updateControls();

    std::shared_ptr<const PreparedReport> FReport;
    int FPage = 0;
    double FZoom = 1.0;
    QScrollArea* FScroll = nullptr;
    PreviewPageView* FView = nullptr;
    QLabel* FPageLabel = nullptr;
    QLabel* FZoomLabel = nullptr;
    QToolButton* FFirst = nullptr;
    QToolButton* FPrevious = nullptr;
    QToolButton* FNext = nullptr;
    QToolButton* FLast = nullptr;
};

} // namespace zelvo
