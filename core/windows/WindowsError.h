#pragma once

#include <QString>

namespace zelvo {

// The system's text for the calling thread's last error (GetLastError), in English where the
// system has it, as the log is English.
QString LastWindowsError();
// The system's text for AError.
QString WindowsErrorText(unsigned long AError);

} // namespace zelvo
