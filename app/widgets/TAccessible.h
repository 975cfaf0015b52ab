#pragma once

// What a screen reader is told about the window's own widgets where Qt's standard reading
// differs from what the screen shows: the entries of the slide-in menu are menu items (they are
// checkable buttons underneath), a caption inside a button is not read again after the button,
// and the page control and the main area offer only what is
// shown there: the active page, or a frame laid over the rest (the login frame, the menu) alone.

class QWidget;

namespace zelvo {

// Marks AFrame as laid over its siblings: while it is shown they are out of the accessible tree,
// as they are out of sight and out of reach.
void SetCovering(QWidget* AFrame);

// Installs these readings; once, before the window is built.
void InstallAccessibleReadings();

} // namespace zelvo
