#include "OperatorInput.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QStyleHints>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h> // header only: the one class Qt lets mark an event spontaneous

// Qt's shortcut map sees a key press first through this (exported by Qt GUI, declared by Qt's
// test library in the same way).
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text = QString(), bool autorep = false,
                                               ushort count = 1);

namespace zelvo {

namespace {

// Event times: each click comes later than the one before by more than a double-click's span.
ulong GMouseTime = 0;

void SendMouse(QWidget* AControl, QEvent::Type AType, Qt::MouseButtons AButtons)
{
    const QPoint at = AControl->rect().center();
    QMouseEvent event(AType, at, AControl->mapToGlobal(at), Qt::LeftButton, AButtons, Qt::NoModifier,
                      QPointingDevice::primaryPointingDevice());
    event.setTimestamp(GMouseTime);
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::instance()->notify(AControl, &event);
}

// The text a key types: that of printable ASCII keys (letters in lower case unless shifted) and
// of the few control keys that have one.
QString KeyText(Qt::Key AKey, Qt::KeyboardModifiers AModifiers)
{
    if (AKey >= Qt::Key_A && AKey <= Qt::Key_Z && !(AModifiers & Qt::ShiftModifier))
        return QString(QChar(AKey - Qt::Key_A + 'a'));
    if (AKey >= Qt::Key_Space && AKey <= Qt::Key_AsciiTilde)
        return QString(QChar(AKey));
    switch (AKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QStringLiteral("\r");
    case Qt::Key_Escape:
        return QStringLiteral("\x1b");
    case Qt::Key_Tab:
        return QStringLiteral("\t");
    case Qt::Key_Backspace:
        return QStringLiteral("\b");
    default:
        return {};
    }
}

void SendKey(QWidget* AControl, bool APress, int AKey, Qt::KeyboardModifiers AModifiers, const QString& AText)
{
    QKeyEvent event(APress ? QEvent::KeyPress : QEvent::KeyRelease, AKey, AModifiers, AText);
    QSpontaneKeyEvent::setSpontaneous(&event);
    if (APress && qt_sendShortcutOverrideEvent(AControl, event.timestamp(), AKey, AModifiers, AText))
        return;
    QApplication::instance()->notify(AControl, &event);
}

void Press(QWidget* AControl, Qt::Key AKey, Qt::KeyboardModifiers AModifiers, const QString& AText)
{
    const QPointer<QWidget> control(AControl);
    // The modifier keys go down before the key and up after it, as on a keyboard.
    if (AModifiers & Qt::ControlModifier)
        SendKey(AControl, true, Qt::Key_Control, AModifiers & Qt::ShiftModifier, QString());
    SendKey(AControl, true, AKey, AModifiers, AText);
    // Return may close what had the focus.
    if (!control)
        return;
    SendKey(AControl, false, AKey, AModifiers, AText);
    if (AModifiers & Qt::ControlModifier)
        SendKey(AControl, false, Qt::Key_Control, AModifiers, QString());
}

} // namespace

void OperatorClick(QWidget* AControl)
{
    const QPointer<QWidget> control(AControl);
    GMouseTime += 1;
    SendMouse(AControl, QEvent::MouseButtonPress, Qt::LeftButton);
    if (!control)
        return;
    SendMouse(AControl, QEvent::MouseButtonRelease, Qt::NoButton);
    GMouseTime += QGuiApplication::styleHints()->mouseDoubleClickInterval();
}

void OperatorKey(QWidget* AControl, Qt::Key AKey, Qt::KeyboardModifiers AModifiers)
{
    Press(AControl, AKey, AModifiers, KeyText(AKey, AModifiers));
}

void OperatorType(QWidget* AControl, const QString& AText)
{
    for (const QChar c : AText) {
        const ushort code = c.toUpper().unicode();
        Press(AControl, Qt::Key(code), Qt::NoModifier, QString(c));
    }
}

} // namespace zelvo
