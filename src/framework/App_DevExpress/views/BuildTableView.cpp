// TDevExpressModule: table views built from the table's and the fields' attributes.

#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/ImageCenter.h"
#include "framework/App_Common/Logger.h"
#include "framework/App_DevExpress/views/BuildAttributes.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"

#include "platform/dataaccess/DAAttributes.h"
#include "platform/dataaccess/DADataSource.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DAField.h"
#include "platform/dataaccess/DALongestValue.h"
#include "platform/dataaccess/DATableModel.h"
#include "platform/grid/GridSummary.h"
#include "platform/rtl/SysUtils.h"
#include "platform/widgets/dbeditors/DBEditSupport.h"
#include "platform/widgets/dbeditors/EditProperties.h"
#include "platform/widgets/tableview/GridTableView.h"

#include <QDir>
#include <QPixmap>

#include <algorithm>
#include <exception>

namespace {

using namespace buildattr;

// Builds the log text for a caught exception. An rtl::Exception gives its Message(); any other
// exception gives its what(), read as UTF-8.
QString ErrorText(const std::exception& e)
{
    if (const auto* rtlError = dynamic_cast<const rtl::Exception*>(&e))
        return rtlError->Message();
    return QString::fromUtf8(e.what());
}

// Reads the named attribute, trimmed, as a summary kind. Absent, empty or unknown names give
// skNone. The reset after a failed lookup keeps skNone even if SummaryKindFromName wrote to kind
// before it failed.
grid::TSummaryKind SummaryKind(const da::TDAAttributes& attributes, const QString& name)
{
    grid::TSummaryKind kind = grid::TSummaryKind::skNone;
    if (!grid::SummaryKindFromName(attributes.Values(name).trimmed(), &kind))
        kind = grid::TSummaryKind::skNone;
    return kind;
}

// Booleans and dates are grouped with numbers here, so GridColumnWidth gives them m_numColumnWidth
// rather than m_textColumnWidth.
bool IsNumberLike(da::TDADataType type)
{
    return da::IsNumericType(type) || type == da::TDADataType::datBoolean ||
           type == da::TDADataType::datDateTime;
}

} // namespace

// Reads a field's "DisplayWidth" attribute as a positive integer. A null field, or absent,
// non-integer, zero or negative text, gives 0, which callers take as "not set". For example, " 12
// " gives 12 and "-3" gives 0.
int TDevExpressModule::FieldDisplayWidth(const da::TDAField* field)
{
    if (!field)
        return 0;
    int displayWidth = 0;
    return rtl::TryStrToInt(field->CustomAttributes().Values(QStringLiteral("DisplayWidth")).trimmed(),
                            displayWidth) &&
                   displayWidth > 0
               ? displayWidth
               : 0;
}

// A DisplayWidth of n becomes n * 10, so 12 gives 120. Without one, numeric, Boolean and date
// fields take m_numColumnWidth. Other fields and a null field take m_textColumnWidth.
int TDevExpressModule::GridColumnWidth(const da::TDAField* field) const
{
    if (!field)
        return m_textColumnWidth;
    if (const int displayWidth = FieldDisplayWidth(field))
        return displayWidth * 10;
    return IsNumberLike(field->DataType()) ? m_numColumnWidth : m_textColumnWidth;
}

// Rebuilds the view from scratch. It creates one column per table field in field order, applies
// the view options from the table's attributes, then sets each column's editor, width and
// summaries from its field. Throws EAssertionFailed when the view, the source or its table is
// missing.
void TDevExpressModule::BuildTableView(TcxGridDBTableView* tableView, da::TDADataSource* dataSource)
{
    if (!tableView || !dataSource || !dataSource->DataTable())
        throw rtl::EAssertionFailed(QStringLiteral("BuildTableView: 没有表格视图、数据源或数据表"));
    da::TDADataTable* table = dataSource->DataTable();
    // The catch below ends the update before rethrowing, so a failed build does not leave the view
    // inside BeginUpdate.
    tableView->BeginUpdate();
    try {
        // The wheel handler (Shift: a page, Ctrl: a line sideways) is part of every table view.
        tableView->ClearItems();
        tableView->DataController()->Summary() = {};
        tableView->DataController()->SetFilterCaseInsensitive(true);

        TcxGridOptionsCustomize& customize = tableView->OptionsCustomize();
        customize.ColumnHidingOnGrouping = false;
        customize.ColumnsQuickCustomization = true;
        customize.DataRowSizing = true;
        customize.ColumnFiltering = true;
        TcxGridOptionsData& data = tableView->OptionsData();
        data.Deleting = false;
        data.Inserting = false;
        // Cells are editable only when the data source edits automatically. Rows are never
        // inserted or deleted through the grid.
        data.Editing = dataSource->AutoEdit();
        TcxGridOptionsView& view = tableView->OptionsView();
        view.GroupByBox = true;
        view.GroupSummaryLayout = gslAlignWithColumns;
        // A column's "Summary.GroupFooterKind" shows under each open group as well.
        view.GroupFooters = gfVisibleWhenExpanded;
        view.Indicator = true;
        view.IndicatorWidth = 48;
        view.DataRowHeight = 0; // uniform rows as high as the font needs
        view.NavigatorHints = true;
        TcxGridOptionsBehavior& behavior = tableView->OptionsBehavior();
        behavior.GoToNextCellOnEnter = true;
        behavior.FocusCellOnCycle = true;
        behavior.FocusFirstCellOnNewRecord = true;
        // Best fit measures no more than the first 50 records.
        behavior.BestFitMaxRecordCount = 50;

        tableView->SetDataSource(dataSource);
        // Registering gives the view the current grid style sheet now, and a new one on each later
        // SetStyle. A repeated registration is ignored.
        RegisterGridStyleListener(tableView, gui::TcxViewKind::Grid);
        // The columns must exist before BuildGridColumns, which finds each column's field by the
        // column's field name.
        for (int i = 0; i < table->FieldCount(); ++i) {
            const da::TDAField* field = table->Fields(i);
            TcxGridDBColumn* column = tableView->CreateColumn();
            column->SetFieldName(field->Name());
            column->SetCaption(field->DisplayLabel());
            column->SetVisible(field->Visible());
        }
        const da::TDAAttributes& attributes = table->CustomAttributes();
        tableView->SetKeyFieldNames(attributes.Values(QStringLiteral("KeyFieldNames")).trimmed());

        // The settings point at the view's own option fields, so ApplyViewAttributes writes table
        // attributes straight into them. Sorting and the background picture are hooked in
        // separately.
        TViewSettings settings = GridViewSettings(data, view, tableView->OptionsSelection().MultiSelect);
        settings.ColumnSorting = &customize.ColumnSorting;
        settings.BackgroundBitmap = [this, tableView](const QString& imageName, const QString& logText) {
            tableView->SetBackgroundBitmap(ViewBackgroundPicture(imageName, logText));
        };
        ApplyViewAttributes(attributes, settings, QStringLiteral("(BuildTableView)"));

        BuildGridColumns(tableView, dataSource);
    } catch (...) {
        tableView->EndUpdate();
        throw;
    }
    tableView->EndUpdate();
    // The hook runs only after a build that did not throw, and after EndUpdate.
    if (OnGridViewBuilt)
        OnGridViewBuilt(tableView);
}

// Unlike BuildTableView, it returns quietly on missing input. A column whose field name is not
// found in the table is left as it is.
void TDevExpressModule::BuildGridColumns(TcxGridDBTableView* tableView, da::TDADataSource* dataSource)
{
    if (!tableView || !dataSource || !dataSource->DataTable())
        return;
    const da::TDADataTable* table = dataSource->DataTable();
    for (int i = 0; i < tableView->ColumnCount(); ++i) {
        TcxGridColumn* column = tableView->Columns(i);
        if (da::TDAField* field = table->FindField(column->FieldName()))
            BuildGridColumn(column, field, dataSource);
    }
}

// Any std::exception, including the assertion for a null column or field, is logged at mtError and
// not rethrown. One bad column therefore does not stop the others, and it keeps whatever was set
// before the failure.
void TDevExpressModule::BuildGridColumn(TcxGridColumn* column, da::TDAField* field,
                                        da::TDADataSource* dataSource)
{
    try {
        if (!column || !field)
            throw rtl::EAssertionFailed(QStringLiteral("没有表格列或字段"));
        column->SetHeaderAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        column->SetWidth(GridColumnWidth(field));
        const da::TDAAttributes& attributes = field->CustomAttributes();

        const QString multiEditorField = attributes.Values(QStringLiteral("MultiEditorField")).trimmed();
        // A "MultiEditorField" naming another column of the same view gives this column a
        // per-record editor. The return below then skips the ordinary editor, the width growth,
        // the editing options, the styles and the summaries.
        if (!multiEditorField.isEmpty() && column->GridView()) {
            if (TcxGridColumn* describing = column->GridView()->GetColumnByFieldName(multiEditorField)) {
                // Each record's editor comes from the describing field's value in that record.
                column->SetMultiEditorColumn(describing);
                // QPointers let the callback, which runs later for each record, notice a destroyed
                // column, describing column or source and return no properties.
                QPointer<TcxGridColumn> self(column);
                QPointer<TcxGridColumn> other(describing);
                QPointer<da::TDADataSource> source(dataSource);
                column->SetRecordProperties([this, self, other, source, field](const QModelIndex& index)
                                                -> std::unique_ptr<TcxCustomEditProperties> {
                    if (!self || !other || !source || !source->DataTable() || other->ModelColumn() < 0)
                        return nullptr;
                    const da::TDADataTable* table = source->DataTable();
                    if (index.row() < 0 || index.row() >= table->ViewCount())
                        return nullptr;
                    // The describing column's cell text in this row is split by AttributeLines.
                    // BuildMultiEditorProperties builds this record's editor from those lines.
                    const QString text = rtl::VarToStr(table->ViewValue(index.row(), other->ModelColumn()));
                    return BuildMultiEditorProperties(self, AttributeLines(text), field, source);
                });
                return;
            }
        }

        // The column gets a clone of the properties registered for the field's edit type, so
        // BuildProperties changes only this column's copy.
        std::unique_ptr<TcxCustomEditProperties> properties = GetProperties(FieldEditType(field))->Clone();
        bool editing = true;
        ReadBoolean(attributes, QStringLiteral("Options.Editing"), false, editing);
        column->Options().Editing = editing;
        // A non-editable column is also made non-focusable, unless "Options.Focusing" below says
        // otherwise.
        column->Options().Focusing = editing;
        BuildProperties(column, properties.get(), field, dataSource);
        column->SetProperties(std::move(properties));
        // A date or number written out gets room for its longest value, so that no value
        // shows cut, whenever its rows come.
        const TcxGridDBTableView* view = column->GridView();
        // This is skipped when DisplayWidth fixes the width. std::max only widens the column: if
        // the current width is 100 and the longest text needs 130, the result is 130; if it needs
        // 80, the width stays 100.
        if (view && !FieldDisplayWidth(field) && ShowsWholeValues(column->Properties(), field)) {
            const QString longest = EditDisplayText(column->Properties(), field, da::LongestValue(*field));
            column->SetWidth(std::max(column->Width(), GridCellTextWidth(*view, column, longest)));
        }

        // A field without attributes keeps the focusing that was derived from editing.
        if (attributes.Count() == 0)
            return;
        bool focusing = true; // absent text is no Boolean text either: focusing on
        ReadBoolean(attributes, QStringLiteral("Options.Focusing"), true, focusing);
        column->Options().Focusing = focusing;
        if (Has(attributes, QStringLiteral("Styles.Content")))
            column->Styles().Content =
                GetStyle(attributes.Values(QStringLiteral("Styles.Content")).trimmed());
        if (Has(attributes, QStringLiteral("Styles.Footer")))
            column->Styles().Footer = GetStyle(attributes.Values(QStringLiteral("Styles.Footer")).trimmed());
        if (Has(attributes, QStringLiteral("GroupIndex")))
            column->SetGroupIndex(rtl::StrToInt(attributes.Values(QStringLiteral("GroupIndex")).trimmed()));
        TcxGridColumnSummary& summary = column->Summary();
        // A footer format is read only together with a footer kind; a format without a kind is
        // ignored. The group footer below follows the same rule.
        if (Has(attributes, QStringLiteral("Summary.FooterKind"))) {
            summary.FooterKind = SummaryKind(attributes, QStringLiteral("Summary.FooterKind"));
            summary.FooterFormat = attributes.Values(QStringLiteral("Summary.FooterFormat"));
        }
        if (Has(attributes, QStringLiteral("Summary.GroupFooterKind"))) {
            summary.GroupFooterKind = SummaryKind(attributes, QStringLiteral("Summary.GroupFooterKind"));
            summary.GroupFooterFormat = attributes.Values(QStringLiteral("Summary.GroupFooterFormat"));
        }
    } catch (const std::exception& e) {
        LogLine(QStringLiteral("(BuildGridColumn)") + ErrorText(e), mtError);
    }
}
