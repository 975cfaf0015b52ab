/*
 * Helpers for controls: text for screen readers, keyboard focus kept within one part of a window,
 * short class names, and a number or text attached to an object as a property. FocusNextWithin and
 * FocusFirstWithin both walk Qt's focus chain through FocusFrom, where TakesTab decides which
 * widget may be a stop.
 */
#include "OrvelControls.h"

#include <QApplication>
#include <QRegularExpression>

namespace zelvo {

QString SpokenText(const QString& AText)
{
    // Each line becomes a part, and blank ones are dropped: "Pay\r\n\r\nby  card" gives "Pay, by
    // card".
    QStringList parts;
    for (const QString& line : AText.split(QRegularExpression(QStringLiteral("[\\r\\n]+")))) {
        const QString part = QString(line).replace(QChar(QChar::Nbsp), u' ').simplified();
        if (!part.isEmpty())
            parts.append(part);
    }
    return parts.join(QStringLiteral(", "));
}

namespace {

bool TakesTab(const QWidget* AScope, const QWidget* AWidget)
{
    // A widget is not its own ancestor, so the scope itself is no stop. One with a focus proxy is
    // passed over because it would hand the focus on.
    return AScope->isAncestorOf(AWidget) && AWidget->isVisible() && AWidget->isEnabled() &&
           !AWidget->focusProxy() && (AWidget->focusPolicy() & Qt::TabFocus);
}

bool FocusFrom(QWidget* AScope, QWidget* AFrom, bool ANext, Qt::FocusReason AReason)
{
    // The focus chain is a ring, so coming back to AFrom means that no other widget qualified.
    for (QWidget* w = AFrom;;) {
        w = ANext ? w->nextInFocusChain() : w->previousInFocusChain();
        if (w == AFrom)
            return false;
        if (TakesTab(AScope, w)) {
            w->setFocus(AReason);
            return true;
        }
    }
}

} // namespace

// False means that the search began at the scope itself and found no control to take the focus.
bool FocusNextWithin(QWidget* AScope, bool ANext)
{
    QWidget* from = QApplication::focusWidget();
    if (!from || !AScope->isAncestorOf(from))
        from = AScope;
    // With no other control to go to, the focus stays where it is.
    return FocusFrom(AScope, from, ANext, ANext ? Qt::TabFocusReason : Qt::BacktabFocusReason) ||
           from != AScope;
}

bool FocusFirstWithin(QWidget* AScope)
{
    return FocusFrom(AScope, AScope, true, Qt::OtherFocusReason);
}

void SetCaption(QLabel* ACaption, const QString& AText)
{
    ACaption->setText(AText);
    if (QWidget* button = ACaption->parentWidget())
        button->setAccessibleName(SpokenText(AText));
}

QString ClassNameOf(const QMetaObject* AClass)
{
    if (!AClass)
        return {};
    const QString name = QString::fromLatin1(AClass->className());
    // Cuts the namespace off: "zelvo::TApplication" becomes "TApplication".
    const qsizetype pos = name.lastIndexOf(QLatin1String("::"));
    return pos < 0 ? name : name.mid(pos + 2);
}

QString ClassNameOf(const QObject* AObject)
{
    return AObject ? ClassNameOf(AObject->metaObject()) : QString();
}

int GetTag(const QObject* AObject)
{
    // A tag that was never set reads as 0, the same as a null object.
    return AObject ? AObject->property("Tag").toInt() : 0;
}

void SetTag(QObject* AObject, int AValue)
{
    if (AObject)
        AObject->setProperty("Tag", AValue);
}

QString GetTagString(const QObject* AObject)
{
    return AObject ? AObject->property("TagString").toString() : QString();
}

void SetTagString(QObject* AObject, const QString& AValue)
{
    if (AObject)
        AObject->setProperty("TagString", AValue);
}

} // namespace zelvo
