#pragma once

#include "ReportExpression.h"
#include "ReportTemplate.h"

#include <QDateTime>
#include <functional>

namespace zelvo {

class UserDataSet;

// A band as it was placed on a prepared page.
struct PreparedBand
{
    QString name;
    ReportBand::Kind kind = ReportBand::Kind::ReportTitle;
    QRectF rect;     // millimetres from the page's top-left corner
    int record = -1; // master data: the record it shows
};

// One output page: its objects carry page coordinates and their final texts.
struct PreparedPage
{
    std::vector<PreparedBand> bands;
    std::vector<ReportObject> objects;
};

struct PreparedReport
{
    ReportPage page; // on roll paper with the height of the prepared pages
    std::vector<PreparedPage> pages;
};

// Lays the bands out as banded reports do: the report title once at the top of the first page,
// one master data band per record of its data set, breaking to a new page when the next band
// would run into the footer, and the page footer at the foot of every page. On roll paper each
// record starts a page of its own, and the pages are as high as the highest one's bands, with
// the footer right below them. Two passes: the layout first, then the texts and QR codes, so
// [TOTALPAGES#] is known on every page.
// Throws EReportError for an unknown data set or expression, or a QR code content too long.
PreparedReport prepareReport(const ReportTemplate& ATemplate,
                             const std::function<UserDataSet*(const QString&)>& AFindDataSet,
                             const QDateTime& ANow, const ReportVariables& AVariables = {});

} // namespace zelvo
