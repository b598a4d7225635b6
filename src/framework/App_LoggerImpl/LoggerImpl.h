#pragma once
// The client's trace logger: the daily trace files of the platform (rtl::TDailyLogFile) in
// the folder worked out from the program's own path. Independent of the application core.

#include "platform/rtl/DailyLogFile.h"

#include <QObject>
#include <QString>

class TLoggerImpl : public QObject, public rtl::TDailyLogFile
{
    Q_OBJECT
public:
    // The folder beside the program's folder: <parent of the program's folder>/log/.
    explicit TLoggerImpl(QObject* owner = nullptr);
    // A logger writing into the given folder (tests, tools).
    TLoggerImpl(const QString& folder, QObject* owner);
};

// The one instance, made on first use.
TLoggerImpl* LoggerImpl();

void InitializeApp_LoggerImpl();
void FinalizeApp_LoggerImpl();
