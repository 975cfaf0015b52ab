#pragma once

#include <QProxyStyle>

namespace zelvo {

// The program's style: Qt's Fusion, with the arrows of a tool bar's extension button read as
// the PNG pictures they are. Qt reads a style's PNG icons through its image reader, which, to
// find who reads PNG, first loads every image format plugin there is (JPEG, GIF, ICO, SVG, with
// the JPEG library: 0.3 MB resident for the rest of the run, for the print designer's tool bar
// alone); told the format, the reader takes Qt's own PNG reader at once.
class TAppStyle : public QProxyStyle
{
    Q_OBJECT
public:
    TAppStyle();

    QIcon standardIcon(StandardPixmap AIcon, const QStyleOption* AOption = nullptr,
                       const QWidget* AWidget = nullptr) const override;
};

} // namespace zelvo
