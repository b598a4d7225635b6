#pragma once
// Bar codes as filled rectangles (vector, so they print sharp at any resolution).

#include "platform/report/ReportTemplate.h"

#include <QRectF>
#include <QString>

#include <vector>

namespace report {

// The dark modules of the symbol for data, fitted into box (a QR code keeps its squares and
// is centred). On failure (data the symbology cannot carry) error receives zint's reason
// and the result is empty.
std::vector<QRectF> BarcodeBars(TBarcodeType type, const QString& data, const QRectF& box, QString* error);

} // namespace report
