#pragma once
// Saving and loading the properties (Q_PROPERTY) of any object in a settings file, the key
// being the property's name: integers, characters, enumerations, flags and Booleans as
// their number; floating-point values as numbers; texts and variants as text; 64-bit
// integers as 32-bit integers. A property holding an object goes, by the same rules, into
// its own section Section + "." + the property's name. Other kinds, and QObject's own
// objectName, are skipped.

#include "platform/rtl/IniFile.h"

#include <QObject>

void WriteToIni(const QObject* Self, rtl::TIniFile& IniFile, const QString& Section);
// The reverse; each property's current value is the default. Read-only properties are skipped.
void ReadFromIni(QObject* Self, const rtl::TIniFile& IniFile, const QString& Section);
