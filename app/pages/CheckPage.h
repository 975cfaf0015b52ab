#pragma once

// The page that checks or cancels a ticket by its code, as the home tile that opened it says
// ("pruefen" or "storno" in the TagString of the page it fills). The page sends the request and
// shows the reply in its result box.

#include <QString>
#include <QWidget>

class QFrame;
class QLineEdit;
class QPushButton;

namespace zelvo {

class TLabel;
class TServerCalls;
class TTabItem;

class TfraCheck : public QWidget
{
    Q_OBJECT

public:
    // Fills APage of the window's page control; the requests go through ACalls.
    TfraCheck(TServerCalls& ACalls, TTabItem* APage);

    // Empties the page for a check or a cancel, before it is shown.
    void OpenCheck();
    void OpenCancel();

    // Heading, ticket code, action button with its caption label, result box with its text.
    TLabel* labCheckCancelTitle;
    QLineEdit* edTicketCode;
    QPushButton* btnCheckCancel;
    TLabel* labCheckCancelButton;
    QFrame* rectCheckCancel;
    TLabel* labCheckCancel;

    void edTicketCodeChangeTracking();
    void btnCheckCancelClick();
    void edTicketCodeReturnPressed();

private:
    void Build();
    void OpenCheckCancel(const QString& AMode);
    // A reply that cannot be read answers nothing: the result box says that the result is
    // unknown, and the error goes on.
    void CheckCancelReply(const QString& AId, const QString& AReply);
    // A check or a cancel that failed: the result box says that the result is unknown, and one
    // error dialog tells AText.
    void CheckCancelFailed(const QString& AId, const QString& AText);
    void CheckReply(const QString& AReply);
    void CancelReply(const QString& AReply);
    void ShowCheckCancelResult(const QString& AText);

    TServerCalls& FCalls;
    TTabItem* FPage;
};

} // namespace zelvo
