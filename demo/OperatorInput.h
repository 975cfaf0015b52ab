#pragma once

#include <Qt>

class QString;
class QWidget;

namespace zelvo {

// The scripted operator's fingers: clicks and keys delivered to a control as the window system
// delivers them (spontaneous events), so that a click gives a field the focus and a key press
// meets the window's shortcuts first. Qt's test library does the same; the demo, measured for
// its memory as the program, does without loading that library.
void OperatorClick(QWidget* AControl);
void OperatorKey(QWidget* AControl, Qt::Key AKey, Qt::KeyboardModifiers AModifiers = Qt::NoModifier);
// Types AText character by character (printable ASCII).
void OperatorType(QWidget* AControl, const QString& AText);

} // namespace zelvo
