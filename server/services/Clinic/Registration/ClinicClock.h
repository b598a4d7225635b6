#pragma once
// The outpatient rules' clock.

#include <QDateTime>

namespace ozyserver::clinic {

// Now in whole seconds: read back alike from both databases.
inline QDateTime WholeSecondsNow()
{
    const QDateTime now = QDateTime::currentDateTime();
    return now.addMSecs(-now.time().msec());
}

} // namespace ozyserver::clinic
