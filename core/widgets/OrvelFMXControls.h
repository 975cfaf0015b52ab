#pragma once

// The shell's services that work on controls: the control tree, the log page's memo and the busy
// indicator. Class names are compared without regard to case and without the namespace
// (ClassNameOf).

#include "OrvelControls.h"
#include "OrvelFMXUtils.h"

#include <QList>
#include <QString>

class QPlainTextEdit;
class QWidget;

namespace zelvo {

// Shows the control if hidden and centres it in its parent (in the parent's
// layout when it has one), also after the parent is resized.
void AlignCenter(QWidget* AControl);
// The first object above AObject (its parent, grand-parent, ...) of that class.
QObject* GetParentByClass(const QString& AClassName, const QObject* AObject);
TTabItem* GetParentTabItem(const QObject* AObject);
// True if the object lies on no page, or on the selected, visible page.
// AObject must be given (assertion).
bool IsParentTabActive(const QObject* AObject);
// True if an ancestor class (the class itself not counted) has that name.
bool IsDerivedFrom(const QMetaObject* AClass, const QString& AClassName);
// The first direct child of that class or of a class derived from it.
QWidget* FindFirstControlByClass(const QWidget* AControl, const QString& AName);
// Every descendant, depth-first, whose name and AName match by LikeLeftText.
QList<QWidget*> GetControlsNestedByName(const QWidget* ARoot, const QString& AName);
void GetControlsNestedByName(const QWidget* ARoot, const QString& AName, QList<QWidget*>& AControlList);
// Hides every control below ARoot whose name matches "test".
void HideTestControls(const QWidget* ARoot);

// Appends the lines of the in-memory log that the memo of the log page does not hold yet, only
// while its page is active; the view then stands at the start of the last line.
void MergeLog(QPlainTextEdit* AMemo);

// Counts one more (or one less) piece of work on a busy indicator through its
// "Tag"; the indicator is shown and enabled exactly while the count is above 0.
// From a worker the count is handed to the user-interface thread.
void BeginProgress(QWidget* AProgressIndicator);
void EndProgress(QWidget* AProgressIndicator);

} // namespace zelvo
