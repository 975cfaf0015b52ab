#pragma once

#include <QLabel>
#include <QWidget>

namespace zelvo {

// The class name the control-tree utilities compare: the meta-object's name
// without its namespace, so "zelvo::TLabel" reads "TLabel" and Qt's own
// classes keep their names ("QLabel").
QString ClassNameOf(const QMetaObject* AClass);
QString ClassNameOf(const QObject* AObject);

// A control's "Tag" (int) and "TagString" (text): the dynamic properties of
// the same names. Unset they read 0 and empty.
int GetTag(const QObject* AObject);
void SetTag(QObject* AObject, int AValue);
QString GetTagString(const QObject* AObject);
void SetTagString(QObject* AObject, const QString& AValue);

// Controls carry their field name as object name: code, tests and the demo find them by it
// (findChild). Their accessible name is left to what a person sees: a screen reader reads the
// visible text of a button or label, or the buddy label of a field; a control whose look says
// it another way (an icon, a caption label inside it) is given that name where it is built.
template <class T> T* Named(T* AControl, const char* AName)
{
    AControl->setObjectName(QLatin1String(AName));
    return AControl;
}

// A caption as a screen reader reads it: its lines as a list ("30 Minuten, 1,50 €"), with
// ordinary blanks for the non-breaking ones that keep amounts whole on the screen.
QString SpokenText(const QString& AText);

// Sets the text of a caption label drawn inside a button (lines and a size of its own) and
// gives the button the same words as its accessible name.
void SetCaption(QLabel* ACaption, const QString& AText);

// Moves the focus to the next (ANext) or previous control of the tab chain that lies inside
// AScope, round from its last to its first: Tab stays inside a frame laid over the window. True
// when the focus is inside AScope afterwards.
bool FocusNextWithin(QWidget* AScope, bool ANext);
// Puts the focus on the first control inside AScope that Tab reaches; false when there is none.
bool FocusFirstWithin(QWidget* AScope);

// The label of our screens. Code that looks for the text of a button finds it
// by this class ("TLabel"), also through classes derived from it.
class TLabel : public QLabel
{
    Q_OBJECT

public:
    using QLabel::QLabel;
};

// The caption inside a button, with lines and a size of its own (see SetCaption). Its words are
// the button's name, so screen readers, which read the button, do not read it a second time.
class TCaption : public TLabel
{
    Q_OBJECT

public:
    using TLabel::TLabel;
};

// One page of the slide page control. A control knows its page by walking up
// to the first "TTabItem"; the page is active when it is its stack's current
// page and not hidden.
class TTabItem : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;
};

} // namespace zelvo
