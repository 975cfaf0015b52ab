#pragma once

#include <QIcon>

class QString;

namespace zelvo {

// An icon drawn from an SVG file of the program's resources. The picture is read when the icon is
// first drawn, once for all the icons of that file, and each size is drawn once. Qt's own SVG
// icons read the file when they are made and again when drawn, and load an icon plugin for it:
// work that held up the first window for the eight icons it shows.
QIcon SvgIcon(const QString& AFileName);

} // namespace zelvo
