#pragma once
// The grid suite's own texts (group-by box, filter drop-downs, customisation box, header and
// footer menus, export messages) in Chinese, from one table that the grid widgets, the
// export and the view builder all read. "%1" in a text is filled by the caller.

#include <QString>

namespace gui {

enum class TSuiteText {
    GroupByBox, // prompt of an empty group-by box
    NoData,     // an empty view
    FilterAll,  // filter drop-down entries
    FilterCustom,
    FilterBlanks,
    FilterNonBlanks,
    FilterBoxCustomize, // the filter box's button
    FilterBoxClear,
    CustomizeCaption, // customisation box
    CustomizeColumns,
    CustomizeBands,
    HeaderSortAscending, // column header menu
    HeaderSortDescending,
    HeaderSortClear,
    HeaderGroupByColumn,
    HeaderUngroup,
    HeaderGroupByBox,
    HeaderFooter,
    HeaderGroupFooters,
    HeaderRemoveColumn,
    HeaderColumnChooser,
    HeaderBestFit,
    HeaderBestFitAll,
    HeaderAlignLeft,
    HeaderAlignCenter,
    HeaderAlignRight,
    FooterNone, // footer summary menu
    FooterSum,
    FooterMin,
    FooterMax,
    FooterCount,
    FooterAverage,
    ExportCaption, // export
    ExportExcelFilter,
    ExportTextFilter,
    ExportHtmlFilter,
    ExportXmlFilter,
    ExportDone,             // %1: the file
    ExportFailed,           // %1: the file, %2: the reason
    ExportXlsWrittenAsXlsx, // %1: the file written
    ExportNothing,
    GroupExpandAll, // group row menu
    GroupCollapseAll,
    HeaderSummary, // the header menu's summary kinds for the column's footer cell
    FilterOpEqual, // custom filter of a column
    FilterOpNotEqual,
    FilterOpLess,
    FilterOpLessOrEqual,
    FilterOpGreater,
    FilterOpGreaterOrEqual,
    FilterOpContains,
    FilterCustomPrompt, // %1: the column
    DialogOK,
    DialogCancel,
};

QString SuiteText(TSuiteText id);
// The same text with "%1" (and "%2") filled.
QString SuiteText(TSuiteText id, const QString& arg1, const QString& arg2 = QString());

} // namespace gui
