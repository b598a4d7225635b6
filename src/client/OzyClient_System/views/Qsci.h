#pragma once
// QScintilla's headers use Qt's signals and slots keywords, which the project switches off
// (QT_NO_KEYWORDS): they are included here, with the keywords lent for the duration.

#define signals Q_SIGNALS
#define slots Q_SLOTS
#include <Qsci/qscilexerpascal.h>
#include <Qsci/qsciscintilla.h>
#undef slots
#undef signals
