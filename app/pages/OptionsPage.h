#pragma once

// The options page: the switch for the preview of bought tickets, the print template (a built-in
// one to choose, the content of its QR code, the designer and the way back to the standard) and
// the HTTP proxy with its connection test. The settings are loaded into the page when it is
// entered and stored when it is left.

#include <QString>
#include <QWidget>

class QLineEdit;
class QPushButton;

namespace zelvo {

class Report;
class TSwitch;

class TfraOptions : public QWidget
{
    Q_OBJECT

public:
    // ATicketReport: the ticket report whose template the page chooses, restores and edits.
    explicit TfraOptions(Report* ATicketReport, QWidget* AParent = nullptr);

    // Loads the settings of section AName ("Proxy", "Template"; empty for all) into the page.
    void GetOptions(const QString& AName);
    // Stores the page's values of section AName ("Proxy", "Template"; empty for all), or the
    // standard values when ADefault. The database is saved only when a setting changed. The proxy
    // password is stored encoded.
    void SetOptions(const QString& AName, bool ADefault);

    TSwitch* swReportPreview;
    QPushButton* SpeedButton13;
    QPushButton* btnEditTemplate;
    QPushButton* btnTemplateStandard;
    // The built-in template to print with: checkable, one of them checked; each button's
    // TagString is its template's resource.
    QPushButton* btnTemplateA4;   // "Standard (A4)"
    QPushButton* btnTemplateRoll; // "Bon (80 mm)"
    QLineEdit* edQrText;          // "report.qr.text"
    // Fill edQrText with the usual forms (QrPresets()): a portal address, a Wi-Fi join code.
    QPushButton* btnQrPortal;
    QPushButton* btnQrWifi;
    QLineEdit* edProxyHost;
    QLineEdit* edProxyPort;
    QLineEdit* edProxyUsername;
    QLineEdit* edProxyPassword;
    QPushButton* btnTestConnection;
    QPushButton* btnProxyStandard;

    void btnProxyStandardClick();
    void btnTemplateStandardClick();
    // Stores the proxy fields, then tests the application server's connection.
    void btnTestConnectionClick();
    // Opens the print designer on the ticket report (also the menu entry "Druckdesigner");
    // returns when it is closed.
    void btnEditTemplateClick();
    // The designer window is shown: its close runs CloseDesigner first.
    void frxDesigner1Show(QWidget* Sender);
    // Saves the ticket report's template as "report01.fr3" next to the database and makes it the
    // template in use; true lets the designer close.
    bool CloseDesigner(QWidget* Sender);

private:
    void Build();
    // Typed proxy fields that a setting cannot hold are refused as a whole, with a warning: true.
    bool RefuseUnstorableProxy() const;
    // The built-in template whose button is checked.
    QString CheckedBuiltInTemplate() const;
    // Stores the choice of built-in template and the QR code's pattern; a new choice becomes the
    // template in use.
    void StoreTemplateOptions();

    Report* FTicketReport;
};

} // namespace zelvo
