#pragma once
// The option sets and the hit-test result of a table view: plain values that the view and
// the inner parts it hosts (site, header, footer, cell painter, grouping) read alike.

#include "platform/widgets/dbeditors/EditDelegate.h"

class TcxGridColumn;

enum TcxGridGroupSummaryLayout { gslStandard, gslAlignWithColumns, gslAlignWithColumnsAndDistribute };
// Group footers (a row of group summaries under each group's rows): none, under open groups
// only, or under every group, open or not. They show only when a column has a group summary.
enum TcxGridGroupFootersMode { gfInvisible, gfVisibleWhenExpanded, gfAlwaysVisible };

struct TcxGridOptionsData
{
    bool Editing = true;
    bool Deleting = true;
    bool Inserting = true;
};

struct TcxGridOptionsView
{
    bool GroupByBox = true;
    bool Indicator = false;
    int IndicatorWidth = 12;
    int DataRowHeight = 0; // 0: from the font
    bool CellAutoHeight = false;
    bool Footer = false;
    TcxGridGroupSummaryLayout GroupSummaryLayout = gslStandard;
    TcxGridGroupFootersMode GroupFooters = gfInvisible;
    TcxGridShowEditButtons ShowEditButtons = gsebNever;
    bool ColumnAutoWidth = false;
    bool NavigatorHints = false;
};

struct TcxGridOptionsSelection
{
    bool MultiSelect = false;
};

struct TcxGridOptionsCustomize
{
    bool ColumnSorting = true;
    bool ColumnFiltering = true;
    bool ColumnHiding = false;
    bool ColumnHidingOnGrouping = true;
    bool ColumnMoving = true;
    bool ColumnsQuickCustomization = false;
    bool DataRowSizing = false;
};

struct TcxGridOptionsBehavior
{
    bool GoToNextCellOnEnter = false;
    bool FocusCellOnCycle = false;
    bool FocusFirstCellOnNewRecord = false;
    int BestFitMaxRecordCount = 0; // 0: every record
    bool ImmediateEditor = true;
};

enum TcxGridHitTestCode {
    htNone = 0,
    htGroupByBox = 100,
    htColumnHeader = 101,
    htColumnHeaderFilterButton = 102,
    htFooter = 103,
    htGroupRow = 104,
    htExpandButton = 105,
    htIndicator = 106,
    htCell = 107,
};

struct TcxGridHitTest
{
    int HitTestCode = htNone;
    TcxGridColumn* Column = nullptr; // header, filter button, footer and cell hits
    int RowIndex = -1;               // display row of cell, indicator, group row and expand hits
    int RecordIndex = -1;            // table-model row of a cell or indicator hit
};
