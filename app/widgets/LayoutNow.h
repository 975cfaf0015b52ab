#pragma once

class QWidget;

namespace zelvo {

// Runs every layout below ARoot (ARoot's own included) top-down, now. Widgets
// that are hidden, or whose window is not shown yet, get no resize events and
// keep stale sizes until they are shown; code that measures controls there
// (the tile grids) calls this first.
void LayoutNow(QWidget* ARoot);

} // namespace zelvo
