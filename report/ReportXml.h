#pragma once

#include "ReportTemplate.h"

class QIODevice;

namespace zelvo {

// The template file format: versioned XML of our own, numbers in millimetres (fonts in points)
// written with a decimal point whatever the locale, pictures as base64 inside the file.
// Version 2 added QR codes and roll paper. A template is written with the lowest version that
// holds it, so one without them stays readable by the programs that know only version 1.
inline constexpr int ReportFormatVersion = 2;

// Reads a whole template. Throws EReportError naming the line and the fault; a file of a newer
// format version is refused rather than half understood.
ReportTemplate readReportTemplate(QIODevice& ADevice);

void writeReportTemplate(const ReportTemplate& ATemplate, QIODevice& ADevice);

} // namespace zelvo
