/*
 * Encodes text as a Code 128 or QR symbol with the zint library and returns its dark modules as
 * rectangles in the caller's coordinates. zint's vector output is scaled into box: Code 128
 * stretches on each axis, while QR scales evenly and is centred.
 */
#include "platform/report/ReportBarcode.h"

#include <zint.h>

#include <memory>

namespace report {

std::vector<QRectF> BarcodeBars(TBarcodeType type, const QString& data, const QRectF& box, QString* error)
{
    std::vector<QRectF> bars;
    // error is written without a null check, so callers must pass a valid pointer.
    if (data.isEmpty()) {
        *error = QStringLiteral("no data");
        return bars;
    }
    // ZBarcode_Delete runs on every return path.
    std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> symbol(ZBarcode_Create(), ZBarcode_Delete);
    if (!symbol) {
        *error = QStringLiteral("out of memory");
        return bars;
    }
    symbol->symbology = type == TBarcodeType::QR ? BARCODE_QRCODE : BARCODE_CODE128;
    symbol->input_mode = UNICODE_MODE;
    symbol->show_hrt = 0;
    symbol->whitespace_width = 0;
    symbol->border_width = 0;
    const QByteArray utf8 = data.toUtf8();
    const int rc = ZBarcode_Encode_and_Buffer_Vector(
        symbol.get(), reinterpret_cast<const unsigned char*>(utf8.constData()), int(utf8.size()), 0);
    if (rc >= ZINT_ERROR || !symbol->vector) {
        *error = QString::fromLatin1(symbol->errtxt);
        return bars;
    }
    const zint_vector* v = symbol->vector;
    if (v->width <= 0 || v->height <= 0) {
        *error = QStringLiteral("an empty symbol");
        return bars;
    }
    double sx = box.width() / v->width, sy = box.height() / v->height;
    double ox = box.x(), oy = box.y();
    if (type == TBarcodeType::QR) {
        // For example, a 30 × 20 box and a 21 × 21 symbol give s = 20/21, so the code is 20 mm
        // square and ox moves 5 mm to the right.
        const double s = std::min(sx, sy);
        ox += (box.width() - v->width * s) / 2;
        oy += (box.height() - v->height * s) / 2;
        sx = sy = s;
    }
    for (const zint_vector_rect* r = v->rectangles; r; r = r->next)
        bars.emplace_back(ox + r->x * sx, oy + r->y * sy, r->width * sx, r->height * sy);
    return bars;
}

} // namespace report
