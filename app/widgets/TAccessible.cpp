#include "TAccessible.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QWidget>

namespace zelvo {

namespace {

const char* const KCovering = "covering";

// An entry of the slide-in menu: a menu item named by its text, pressed like a button.
class TAccessibleMenuItem : public QAccessibleWidget
{
public:
    explicit TAccessibleMenuItem(QAbstractButton* AEntry) : QAccessibleWidget(AEntry, QAccessible::MenuItem)
    {
    }

    QString text(QAccessible::Text AText) const override
    {
        if (AText == QAccessible::Name && widget()->accessibleName().isEmpty())
            return Entry()->text().remove(u'&');
        return QAccessibleWidget::text(AText);
    }

    QStringList actionNames() const override
    {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& AAction) override
    {
        if (AAction == pressAction()) {
            if (Entry()->isEnabled())
                Entry()->click();
            return;
        }
        QAccessibleWidget::doAction(AAction);
    }

private:
    QAbstractButton* Entry() const { return static_cast<QAbstractButton*>(widget()); }
};

// A caption inside a button: there for the eye, out of sight for a screen reader, which reads the
// same words as the button's name.
class TAccessibleCaption : public QAccessibleWidget
{
public:
    explicit TAccessibleCaption(QWidget* ACaption) : QAccessibleWidget(ACaption, QAccessible::StaticText) {}

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.invisible = true;
        return s;
    }
};

// A container whose children are its shown child widgets; while one of them covers the others,
// the covering ones alone.
class TAccessibleShownChildren : public QAccessibleWidget
{
public:
    TAccessibleShownChildren(QWidget* AWidget, QAccessible::Role ARole) : QAccessibleWidget(AWidget, ARole) {}

    int childCount() const override { return int(Shown().size()); }

    QAccessibleInterface* child(int AIndex) const override
    {
        const QList<QWidget*> shown = Shown();
        return AIndex >= 0 && AIndex < shown.size() ? QAccessible::queryAccessibleInterface(shown[AIndex])
                                                    : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* AChild) const override
    {
        return AChild ? int(Shown().indexOf(qobject_cast<QWidget*>(AChild->object()))) : -1;
    }

private:
    QList<QWidget*> Shown() const
    {
        QList<QWidget*> shown;
        QList<QWidget*> covering;
        for (QObject* o : widget()->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            if (!w || w->isWindow() || w->isHidden())
                continue;
            shown.append(w);
            if (w->property(KCovering).toBool())
                covering.append(w);
        }
        return covering.isEmpty() ? shown : covering;
    }
};

QAccessibleInterface* Reading(const QString& AClass, QObject* AObject)
{
    auto* widget = qobject_cast<QWidget*>(AObject);
    if (!widget)
        return nullptr;
    // Qt's own readings come first for Qt's classes: only our classes get readings of their own.
    if (AClass == QLatin1String("zelvo::TTabControl"))
        return new TAccessibleShownChildren(widget, QAccessible::LayeredPane);
    if (AClass == QLatin1String("zelvo::TClientLayout"))
        return new TAccessibleShownChildren(widget, QAccessible::Pane);
    if (AClass == QLatin1String("zelvo::TListBox"))
        return new QAccessibleWidget(widget, QAccessible::PopupMenu, QStringLiteral("Menü"));
    if (AClass == QLatin1String("zelvo::TCaption"))
        return new TAccessibleCaption(widget);
    if (AClass == QLatin1String("zelvo::TListBoxItem"))
        return new TAccessibleMenuItem(static_cast<QAbstractButton*>(widget));
    return nullptr;
}

} // namespace

void SetCovering(QWidget* AFrame)
{
    AFrame->setProperty(KCovering, true);
}

void InstallAccessibleReadings()
{
    static const bool installed = [] {
        QAccessible::installFactory(&Reading);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace zelvo
