#include "QrCode.h"

#include "OnDemandLibrary.h"
#include "ReportError.h"

#include <algorithm>
#include <cerrno>
#include <qrencode.h>

namespace zelvo {

namespace {

// libqrencode is opened at the first code (TOnDemandLibrary), not at program start.
struct TQrencodeLibrary
{
    decltype(&QRcode_encodeString) encodeString;
    decltype(&QRinput_new2) inputNew2;
    decltype(&QRinput_appendECIheader) inputAppendECIheader;
    decltype(&QRinput_append) inputAppend;
    decltype(&QRcode_encodeInput) encodeInput;
    decltype(&QRinput_free) inputFree;
    decltype(&QRcode_free) free;
};

const TQrencodeLibrary& Qrencode()
{
    return OnDemandTable<TQrencodeLibrary>(SystemLibrary("libqrencode.so.4", "libqrencode.dll"),
                                           [](const TOnDemandLibrary& qrencode, TQrencodeLibrary& table) {
                                               qrencode.Bind(table.encodeString, "QRcode_encodeString");
                                               qrencode.Bind(table.inputNew2, "QRinput_new2");
                                               qrencode.Bind(table.inputAppendECIheader,
                                                             "QRinput_appendECIheader");
                                               qrencode.Bind(table.inputAppend, "QRinput_append");
                                               qrencode.Bind(table.encodeInput, "QRcode_encodeInput");
                                               qrencode.Bind(table.inputFree, "QRinput_free");
                                               qrencode.Bind(table.free, "QRcode_free");
                                           });
}

} // namespace

std::shared_ptr<const QrSymbol> QrSymbol::encode(const QString& AText)
{
    if (AText.isEmpty())
        return nullptr;
    const QByteArray bytes = AText.toUtf8();
    const TQrencodeLibrary& qrencode = Qrencode();
    QRcode* code = nullptr;
    errno = 0;
    const bool ascii = std::all_of(bytes.begin(), bytes.end(),
                                   [](char c) { return c > 0 && static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
        // Mixed modes keep a code of capitals and digits small.
        code = qrencode.encodeString(bytes.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
    } else if (QRinput* input = qrencode.inputNew2(0, QR_ECLEVEL_M)) {
        // Other text is UTF-8, and says so (ECI 26): readers guess the character set otherwise.
        if (qrencode.inputAppendECIheader(input, 26) == 0 &&
            qrencode.inputAppend(input, QR_MODE_8, int(bytes.size()),
                                 reinterpret_cast<const unsigned char*>(bytes.constData())) == 0)
            code = qrencode.encodeInput(input);
        const int error = errno;
        qrencode.inputFree(input);
        errno = error;
    }
    if (!code) {
        if (errno == ERANGE)
            throw ETemplateError(
                QStringLiteral("Report.Prepare: %1 bytes do not fit a QR code").arg(bytes.size()),
                QStringLiteral("der Inhalt des QR-Codes ist zu lang (%1 Zeichen)").arg(AText.size()));
        throw EReportError(
            QStringLiteral("Report.Prepare: the QR code cannot be made (errno %1)").arg(errno));
    }
    std::shared_ptr<QrSymbol> symbol(new QrSymbol);
    symbol->FText = AText;
    symbol->FSize = code->width;
    const int side = code->width + 2 * QrQuietZone;
    // Black as index 0, white as 1: only that colour table makes Qt's PDF engine store the image
    // as it is (1 bit gray, no JPEG); any other one it converts to colour and JPEG-encodes.
    symbol->FImage = QImage(side, side, QImage::Format_Mono);
    symbol->FImage.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    symbol->FImage.fill(QrLight);
    for (int y = 0; y < code->width; ++y)
        for (int x = 0; x < code->width; ++x)
            if (code->data[y * code->width + x] & 1)
                symbol->FImage.setPixel(x + QrQuietZone, y + QrQuietZone, QrDark);
    qrencode.free(code);
    return symbol;
}

} // namespace zelvo
