/*
 * Passes the typed text to the server query as FilterText and reads the rows again.
 */
#include "client/OzyClient_GYB/GYBBaseDict.h"

void TcdGYBBaseDict::DoServerFilter(const QString& AFilterText)
{
    SetParamValue(QStringLiteral("FilterText"), AFilterText);
    Refresh();
}
