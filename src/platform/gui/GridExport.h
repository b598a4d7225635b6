#pragma once
// Export of a grid, tree list or pivot grid to a file, over a small source interface: columns,
// then rows in display order, each a data row, a group row or a summary row with its group
// level. The grid widgets implement the source; TItemModelExportSource reads any item model
// (a tree model's parents are group rows). Writers: .xlsx (libxlsxwriter, groups as outline
// levels), tab-separated text, HTML and XML. QtGui only: the report engine and the server
// can write the same files.

#include "platform/rtl/Exceptions.h"

#include <QAbstractItemModel>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace gui {

using rtl::Exception;
RTL_DECLARE_EXCEPTION(EGridExportError, Exception)

struct TExportColumn
{
    QString Caption;
    int Width = 80; // pixels on screen
    Qt::Alignment Alignment = Qt::AlignLeft;
};

enum class TExportRowKind {
    Data,         // a record
    Group,        // a group row: its text in Texts[0], group summaries in the other cells
    GroupSummary, // a group footer
    Footer,       // the view's footer
};

struct TExportRow
{
    TExportRowKind Kind = TExportRowKind::Data;
    int Level = 0;       // group depth: 0 outside any group, 1 inside a top-level group ...
    QStringList Texts;   // display texts, one per column
    QVariantList Values; // typed values where known (numbers and Booleans stay so in a spreadsheet)
};

class IExportSource
{
public:
    virtual ~IExportSource() = default;
    // The default file name and sheet name (a grid's active level caption).
    virtual QString Caption() const = 0;
    virtual int ColumnCount() const = 0;
    virtual TExportColumn Column(int column) const = 0;
    virtual int RowCount() const = 0;
    virtual TExportRow Row(int row) const = 0;
};

// Any item model: columns from the horizontal header (caption, alignment), rows depth
// first; a row with children is a group row whose children are one level deeper, and its
// other cells are the group's summaries. Values come from the edit role, texts from the
// display role. A footer row can be added (the view's footer summaries).
class TItemModelExportSource : public IExportSource
{
public:
    explicit TItemModelExportSource(const QAbstractItemModel* model, QString caption = QString());
    void SetColumnWidths(const std::vector<int>& widths) { m_widths = widths; }
    void SetFooter(const QStringList& texts) { m_footer = texts; }

    QString Caption() const override { return m_caption; }
    int ColumnCount() const override;
    TExportColumn Column(int column) const override;
    int RowCount() const override;
    TExportRow Row(int row) const override;

private:
    void Collect(const QModelIndex& parent, int level) const;

    QPointer<const QAbstractItemModel> m_model;
    QString m_caption;
    std::vector<int> m_widths;
    QStringList m_footer;
    struct Place
    {
        QPersistentModelIndex index;
        int level;
        bool group;
    };
    mutable std::vector<Place> m_rows; // walked on first use
    mutable bool m_walked = false;
};

enum class TExportFormat { Excel, Text, Html, Xml };

struct TExportOptions
{
    bool ExpandGroups = true; // false: spreadsheet groups start collapsed
};

// Writes the source; EGridExportError when the file cannot be written.
void ExportToXlsx(const IExportSource& source, const QString& fileName, const TExportOptions& options = {});
void ExportToText(const IExportSource& source, const QString& fileName);
void ExportToHtml(const IExportSource& source, const QString& fileName);
void ExportToXml(const IExportSource& source, const QString& fileName);
void ExportTo(TExportFormat format, const IExportSource& source, const QString& fileName,
              const TExportOptions& options = {});

// The format a file name asks for by its extension (".xls" and ".xlsx" are Excel); false for
// other extensions.
bool ExportFormatOfFile(const QString& fileName, TExportFormat& format);
// The name actually written: ".xls" becomes ".xlsx" (no library writes the old binary form).
QString ExportFileName(const QString& fileName, TExportFormat format);

} // namespace gui
