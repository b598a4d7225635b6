#pragma once
// TIniFile: a sectioned settings file (key=value lines under [section] headers).
// Sections and keys are found ignoring case; values are raw text (no escaping, no
// list splitting). The file is read once when the object is made; every write goes
// to disk at once through a temporary file that replaces the old one, so a crash
// never leaves half a file. A write re-reads the file and applies the change to what
// is on disk, so two objects on one file do not undo each other's writes (each sees
// the other's only after Reload). Comments and unknown lines are kept. Written as
// UTF-8 (no BOM) keeping the file's line breaks; a file that is not valid UTF-8 is
// read as code page 936 (files brought from Windows workstations). A missing file
// reads as empty; writing creates it and its folder.

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Strings.h"

#include <QString>

#include <memory>

namespace rtl {

class TIniFile
{
public:
    explicit TIniFile(const QString& fileName);
    ~TIniFile();
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;

    QString FileName() const;

    QString ReadString(const QString& section, const QString& ident, const QString& def) const;
    // Number text (decimal or $hex); the default when the text is not a number.
    int ReadInteger(const QString& section, const QString& ident, int def) const;
    // Number text where nonzero is true; the default on a text that is not a number.
    bool ReadBool(const QString& section, const QString& ident, bool def) const;
    double ReadFloat(const QString& section, const QString& ident, double def) const;
    QDateTime ReadDateTime(const QString& section, const QString& ident, const QDateTime& def) const;
    QDate ReadDate(const QString& section, const QString& ident, const QDate& def) const;

    // Each write updates the file on disk. A failed write raises EIniFileException
    // naming the file; the memory copy keeps the new value.
    void WriteString(const QString& section, const QString& ident, const QString& value);
    void WriteInteger(const QString& section, const QString& ident, int value);
    void WriteBool(const QString& section, const QString& ident, bool value); // "1" / "0"
    void WriteFloat(const QString& section, const QString& ident, double value);
    void WriteDateTime(const QString& section, const QString& ident,
                       const QDateTime& value); // "yyyy-MM-dd hh:mm:ss"
    void WriteDate(const QString& section, const QString& ident, const QDate& value);

    void ReadSection(const QString& section, TStrings& keys) const; // key names in file order
    void ReadSections(TStrings& sections) const;
    void ReadSectionValues(const QString& section, TStrings& lines) const; // "key=value" lines
    void EraseSection(const QString& section);
    void DeleteKey(const QString& section, const QString& ident);
    bool SectionExists(const QString& section) const; // as the class library: it must hold a key
    bool ValueExists(const QString& section, const QString& ident) const;

    // Re-reads the file from disk (discarding nothing: every write is already on disk).
    void Reload();
    // Holds writes in memory until the outermost EndUpdate, then writes once (for bulk saves).
    void BeginUpdate();
    void EndUpdate();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

RTL_DECLARE_EXCEPTION(EIniFileException, Exception)
} // namespace rtl
