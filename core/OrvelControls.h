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

// Controls carry their field name as object name and as accessible name, so
// code, tests and automation tools find them the same way.
template <class T> T* Named(T* AControl, const char* AName)
{
    AControl->setObjectName(QLatin1String(AName));
    AControl->setAccessibleName(QLatin1String(AName));
    return AControl;
}

// The label of our screens. Code that looks for the text of a button finds it
// by this class ("TLabel"), also through classes derived from it.
class TLabel : public QLabel
{
    Q_OBJECT

public:
    using QLabel::QLabel;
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
