#pragma once

// The one look of every message box of the program, whatever its kind and
// whoever shows it: a card with a border and a shadow over the window it
// belongs to, which is dimmed while the box shows, an icon of the program's own
// set, the text, and touch-sized buttons that carry no icon.

#include "OrvelFMXUtils.h"

#include <QDialog>
#include <QList>
#include <QPixmap>
#include <QPointer>

class QFrame;
class QLabel;
class QPushButton;

namespace zelvo {

class TMessageDialog : public QDialog
{
    Q_OBJECT

public:
    // "OK", or "Ja" and "Nein" for a question. AHost is the window the box
    // belongs to; none takes the active one.
    TMessageDialog(TDialogKind AKind, const QString& AText, QWidget* AHost = nullptr);
    // A box destroyed while it shows takes its window's dimming with it.
    ~TMessageDialog() override;

    // Shows the box modally; true for "OK" or "Ja".
    bool Ask();

    TDialogKind Kind() const { return FKind; }
    QFrame* Card() const { return FCard; }
    QLabel* TextLabel() const { return FText; }
    QList<QPushButton*> Buttons() const { return FButtons; }

    // No button is lower than this: a finger hits it.
    static constexpr int MinButtonHeight = 52;

    // The icon of a kind (none for the plain message box), ASize pixels square.
    static QPixmap Icon(TDialogKind AKind, int ASize);

protected:
    void showEvent(QShowEvent* AEvent) override;
    void hideEvent(QHideEvent* AEvent) override;
    void paintEvent(QPaintEvent* AEvent) override;

private:
    QPushButton* AddButton(const QString& AText, bool AAnswer);
    void PaintShadow();

    TDialogKind FKind;
    QFrame* FCard;
    QLabel* FText;
    QList<QPushButton*> FButtons;
    QPointer<QWidget> FHost;  // the window the box lies over, if any
    QPointer<QWidget> FCover; // the host's dimming while the box shows
    bool FAnswer = false;
};

} // namespace zelvo
