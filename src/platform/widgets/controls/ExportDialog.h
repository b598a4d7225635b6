#pragma once
// The export save dialog: Excel, text, HTML and XML filters, asking before overwriting,
// through the modal seam (tests answer it). The Excel entry offers ".xlsx": no library
// writes the old binary ".xls", and a chosen name ending in ".xls" is written as ".xlsx".

#include "platform/gui/GridExport.h"

#include <QString>

class TExportDialog
{
public:
    TExportDialog();

    // The class library's filter text ("Excel文件|*.xlsx|文本文件|*.txt|...").
    QString Filter() const { return m_filter; }
    QString DefaultExt() const { return m_defaultExt; }
    QString Title() const { return m_title; }
    void SetTitle(const QString& title) { m_title = title; }
    QString FileName() const { return m_fileName; }
    void SetFileName(const QString& name) { m_fileName = name; }

    // Asks for the file; false when cancelled. Then FileName is the name to write (with the
    // default extension when none was typed, ".xls" turned into ".xlsx") and Format its kind.
    bool Execute();
    gui::TExportFormat Format() const { return m_format; }
    // True when the name asked for ended in ".xls" and FileName ends in ".xlsx".
    bool XlsRenamed() const { return m_xlsRenamed; }

    // Resolves a name as Execute does: format by extension, the default extension added.
    void Resolve(const QString& chosen);

private:
    QString m_filter;
    QString m_defaultExt = QStringLiteral("xlsx");
    QString m_title;
    QString m_fileName;
    gui::TExportFormat m_format = gui::TExportFormat::Excel;
    bool m_xlsRenamed = false;
};
