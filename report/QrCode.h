#pragma once

#include <QImage>
#include <QString>
#include <memory>

namespace zelvo {

// Modules of light margin every reader needs around a QR code.
inline constexpr int QrQuietZone = 4;
// The colour indexes of the modules in QrSymbol::image().
inline constexpr int QrDark = 0;
inline constexpr int QrLight = 1;

// One QR code symbol (error correction level M): which of its modules are dark. Immutable, so the
// prepared pages share it with their copies.
class QrSymbol
{
public:
    // The symbol of AText in UTF-8; null for an empty text. Throws ETemplateError when the text
    // is too long for any QR code.
    static std::shared_ptr<const QrSymbol> encode(const QString& AText);

    const QString& text() const { return FText; }
    // Modules per side, without the quiet zone.
    int size() const { return FSize; }
    bool isDark(int AX, int AY) const
    {
        return FImage.pixelIndex(AX + QrQuietZone, AY + QrQuietZone) == QrDark;
    }
    // One pixel a module, the quiet zone included: black and white, nothing between. Drawn scaled
    // without smoothing it gives every output the same sharp modules, and a PDF one small
    // lossless image.
    const QImage& image() const { return FImage; }

private:
    QrSymbol() = default;
    QString FText;
    int FSize = 0;
    QImage FImage;
};

} // namespace zelvo
