#pragma once

#include <QString>

class QPushButton;
class QWidget;

namespace zelvo {

// A push button of a page: named for tests, with the text a screen reader reads too, and the
// hand cursor of everything the operator can press.
QPushButton* Button(QWidget* AParent, const char* AName, const QString& AText);

} // namespace zelvo
