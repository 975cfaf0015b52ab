#pragma once

#include "PreparedReport.h"
#include "ReportTemplate.h"

#include <QObject>
#include <QPointer>
#include <memory>

class QIODevice;
class QPagedPaintDevice;
class QPrinter;

namespace zelvo {

class ReportPreview;
class UserDataSet;

// A report: the one template in use, the data sets it reads, and the pages prepared from them.
// Every failure throws EReportError (EResNotFound for a missing resource) with a message that
// names the operation; nothing fails silently.
class Report : public QObject
{
    Q_OBJECT

public:
    explicit Report(QObject* AParent = nullptr);
    ~Report() override;

    const ReportTemplate& reportTemplate() const { return FTemplate; }
    ReportTemplate& reportTemplate() { return FTemplate; }
    void setReportTemplate(ReportTemplate ATemplate);

    // Loading replaces the template only when the whole file was read; a failed load keeps the
    // template that was there.
    void loadFromStream(QIODevice& ADevice);
    void loadFromFile(const QString& AFileName);
    void loadFromResource(const QString& AName); // a Qt resource, e.g. "standardfr3"
    // Writes through a temporary file, so a failed save leaves the earlier file whole.
    void saveToFile(const QString& AFileName) const;
    // Leaves the report without a template (an empty template prepares to no pages).
    void clear();

    // The report does not own its data sets; they must outlive it or be removed.
    void addDataSet(UserDataSet* ADataSet);
    void removeDataSet(UserDataSet* ADataSet);
    UserDataSet* findDataSet(const QString& AName) const;

    // Values the template reads as [Name] (see ReportVariable); replaced as a whole.
    void setVariables(ReportVariables AVariables) { FVariables = std::move(AVariables); }
    const ReportVariables& variables() const { return FVariables; }

    // The preview that shows the pages after each prepare.
    void setPreview(ReportPreview* APreview);
    ReportPreview* preview() const;

    // Prepares the pages anew, discarding the pages prepared before.
    void prepare();
    std::shared_ptr<const PreparedReport> preparedReport() const { return FPrepared; }
    int preparedPageCount() const;

    // Prints the prepared pages on the default printer without a dialog.
    void print();
    // Prints the prepared pages on the given printer (its page layout is set from the template).
    void print(QPrinter& APrinter);
    void exportPdf(const QString& AFileName);
    void exportPdf(QIODevice& ADevice);

signals:
    void templateChanged();
    void prepared();

private:
    const PreparedReport& requirePages(const char* AOperation) const;
    void paintPages(QPagedPaintDevice& ADevice, const char* AOperation) const;

    ReportTemplate FTemplate;
    QList<UserDataSet*> FDataSets;
    ReportVariables FVariables;
    QPointer<ReportPreview> FPreview;
    std::shared_ptr<const PreparedReport> FPrepared;
};

} // namespace zelvo
