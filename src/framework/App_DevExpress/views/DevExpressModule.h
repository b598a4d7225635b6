#pragma once
// TDevExpressModule: the view builder's module object (global DevExpress). For now it holds
// what the layout views, dialogs and building routines read: the layout look-and-feels,
// the editors' default style from the settings file and the shared bar manager.

#include "platform/gui/Colors.h"
#include "platform/gui/GridExport.h"
#include "platform/gui/Styles.h"
#include "platform/rtl/Strings.h"
#include "platform/widgets/bars/BarManager.h"
#include "platform/widgets/dbeditors/EditProperties.h"
#include "platform/widgets/layout/LayoutControl.h"
#include "platform/widgets/look/Skins.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>

class QAbstractItemView;
class TcxDBPivotGrid;
class TcxDBTreeList;
class TcxGridDBChartView;
class TcxGridDBCardView;
class TcxGridDBCardViewRow;
class TCustomData;
class TcxCustomEdit;
struct TcxCustomEditClassInfo;
using TcxCustomEditClass = const TcxCustomEditClassInfo*;

// Tag bits of an action, read when a tool button or menu entry is made for it.
constexpr int BTN_SHOWCAPTION = 1;    // the tool button shows the caption (and the image)
constexpr int BTN_NOTFLAT = 2;        // the tool button is not flat
constexpr int BTN_CANBEFOCUSED = 4;   // the tool button can take the focus
constexpr int BTN_NOTTRANSPARENT = 8; // the tool button is not transparent
constexpr int BTN_NOPOPUPMENU = 16;   // left out of generated pop-up menus
constexpr int BTN_NOTOOLBAR = 32;     // left out of generated tool bars

namespace da {
class TDAField;
class TDADataSource;
} // namespace da
class TcxEditRepository;
class TcxEditRepositoryItem;

// The default style of every editor: font (with its colour) and the focused background.
struct TcxEditStyleController
{
    QFont Font;
    QColor FontColor;
    QColor FocusedColor;
};

class TDevExpressModule : public QObject
{
    Q_OBJECT
public:
    // Reads section "DevExpress" of AppCore's settings file when a core exists.
    explicit TDevExpressModule(QObject* owner = nullptr);
    // Writes the editor font back to the settings file.
    ~TDevExpressModule() override;

    TdxLayoutLookAndFeel* dxLayoutPage() const { return m_page; }
    TdxLayoutLookAndFeel* dxLayoutPageEmbed() const { return m_pageEmbed; }
    TdxLayoutLookAndFeel* dxLayoutDialog() const { return m_dialog; }
    TdxLayoutLookAndFeel* dxLayoutFeelToolbar() const { return m_toolbar; }
    TdxLayoutLookAndFeel* dxLayoutWebFeel() const { return m_webFeel; }

    TcxEditStyleController& EditStyleController() { return m_editStyle; }
    const QFont& EditFont() const { return m_editStyle.Font; }

    // The main window's bar manager; nullptr until the main window sets it, and again when
    // that manager goes.
    TdxBarManager* BarManager() const { return m_barManager; }
    void SetBarManager(TdxBarManager* manager) { m_barManager = manager; }
    // The module's own manager, for menus of views outside the main window and for tests.
    TdxBarManager* FallbackBarManager() const { return m_fallbackBarManager; }
    // BarManager, else the fallback.
    TdxBarManager* ActiveBarManager() const;

    // ---- Settings, styles, skins and export ----------------------------------------------
    // Widths of columns whose field has no display width: numbers and dates, other fields.
    int NumColumnWidth() const { return m_numColumnWidth; }
    void SetNumColumnWidth(int width) { m_numColumnWidth = width; }
    int TextColumnWidth() const { return m_textColumnWidth; }
    void SetTextColumnWidth(int width) { m_textColumnWidth = width; }
    // Backgrounds of odd (second, fourth ...) and even rows in cell painting.
    gui::TColor OddRowColor() const { return m_oddRowColor; }
    void SetOddRowColor(gui::TColor color) { m_oddRowColor = color; }
    gui::TColor EvenRowColor() const { return m_evenRowColor; }
    void SetEvenRowColor(gui::TColor color) { m_evenRowColor = color; }

    // Style-sheet family: 0 "DevExpress", 1 "Rose", 2 "Pumpkin (large)", 3 "Spruce", any other
    // value none. SetStyle restyles every listener when the index changes.
    int GridStyle() const { return m_gridStyle; }
    void SetStyle(int index);
    void SetGridStyle(int index) { SetStyle(index); }
    const gui::TcxStyleSheet* GetGridStyle() const;
    const gui::TcxStyleSheet* GetBandStyle() const;
    const gui::TcxStyleSheet* GetCardStyle() const;
    const gui::TcxStyleSheet* GetPivotStyle() const;
    const gui::TcxStyleSheet* GetTreeStyle() const;
    // The repository's style of that name, ignoring case; nullptr when none.
    const gui::TcxStyle* GetStyle(const QString& styleName) const;
    const gui::TcxStyleRepository& StyleRepository() const { return m_styleRepository; }

    // Views that follow the style family; a freed view leaves its list by itself. Grid
    // listeners take the grid, banded or card sheet their view asks for (kind).
    void RegisterGridStyleListener(gui::IcxStyleListener* listener,
                                   gui::TcxViewKind kind = gui::TcxViewKind::Grid);
    void RegisterTreeStyleListener(gui::IcxStyleListener* listener);
    void RegisterPivotStyleListener(gui::IcxStyleListener* listener);
    // The grid variant applies the current grid sheet to the view once more.
    void UnRegisterGridStyleListener(gui::IcxStyleListener* listener);
    void UnRegisterTreeStyleListener(gui::IcxStyleListener* listener);
    void UnRegisterPivotStyleListener(gui::IcxStyleListener* listener);
    const gui::TcxStyleListenerList& GridListeners() const { return *m_gridListeners; }
    const gui::TcxStyleListenerList& TreeListeners() const { return *m_treeListeners; }
    const gui::TcxStyleListenerList& PivotListeners() const { return *m_pivotListeners; }

    // Skins: 0-3 the plain kinds, 4 the native look, 5 on the skins (FillSkinNames order).
    void FillSkinNames(rtl::TStrings& list) const;
    int GetSkinIndex() const { return m_skinIndex; }
    void SetSkinIndex(int index);

    // Editors' default style pushed onto every editor of the application (after a change of
    // EditStyleController's values, call it again).
    void ApplyEditStyle();

    // The input method editors switch on when they ask for one; the first installed when the
    // setting names none that is installed.
    QString DefaultIME() const { return m_defaultIME; }
    void SetDefaultIME(const QString& name) { m_defaultIME = name; }
    // Input methods this session offers (QT_IM_MODULE, GTK_IM_MODULE, XMODIFIERS), first the
    // one Qt uses.
    static QStringList InstalledInputMethods();

    // Lookup editors' list sources by logical name (the organizer sets it).
    std::function<da::TDADataSource*(const QString& name)> OnGetDataSource;
    // Called at the end of building a table, banded or card view / a tree list.
    std::function<void(QObject* view)> OnGridViewBuilt;
    std::function<void(QObject* treeList)> OnTreeViewBuilt;
    // Called after editor properties were built from attributes.
    std::function<void(QObject* item, TcxCustomEditProperties* properties, da::TDAField* field,
                       da::TDADataSource* dataSource, const QStringList& attributes)>
        OnPropertiesBuilt;
    // Sets a handler that runs after the one set before it (wrappers keep each other's).
    void ChainOnGridViewBuilt(std::function<void(QObject*)> handler);
    void ChainOnTreeViewBuilt(std::function<void(QObject*)> handler);
    void ChainOnPropertiesBuilt(std::function<void(QObject*, TcxCustomEditProperties*, da::TDAField*,
                                                   da::TDADataSource*, const QStringList&)>
                                    handler);

    // Export. With the dialog (ShowDialog, or no file name): the chosen filter's format, Excel
    // with groups collapsed, text, HTML and XML with groups expanded; the dialog starts on
    // DefaultFileName or the source's caption. Without: Excel, groups expanded, to that file.
    // A name ending in ".xls" is written as ".xlsx". Gives the file written; empty when cancelled.
    QString ExportGrid(const gui::IExportSource& source, bool ShowDialog = true,
                       const QString& DefaultFileName = {});
    // Any item view: its model (tree models give groups), captions and column widths.
    QString ExportGrid(QAbstractItemView* view, bool ShowDialog = true, const QString& DefaultFileName = {});
    QString ExportPivot(const gui::IExportSource& source);
    QString ExportTreeList(const gui::IExportSource& source);
    // ---- end of settings, styles, skins and export ---------------------------------------

    // --- Editor repository and editor properties built from field attributes ---
    // The repository (made on first use, owned by the module).
    TcxEditRepository* EditRepository();
    // The item "cxEdit" + editType, ignoring case; nullptr when there is none.
    TcxEditRepositoryItem* GetRepositoryItem(const QString& editType);
    // That item's properties (the repository's own set: copy it before changing it); the text
    // item's properties when editType is empty or names no item.
    TcxCustomEditProperties* GetProperties(const QString& editType);
    // The kind of GetProperties(editType): TextEdit when empty or unknown.
    TcxEditKind GetPropertiesClass(const QString& editType);
    // Configures properties from the field's attributes, then calls OnPropertiesBuilt with no
    // attribute lines. Does nothing without properties or without a field; never throws.
    void BuildProperties(QObject* item, TcxCustomEditProperties* properties, da::TDAField* field,
                         da::TDADataSource* dataSource);
    // Configures properties from name=value attribute lines: editing, immediate post, input
    // method, then the settings of the properties' kind. A value that cannot be read keeps
    // the default the attributes give or, without one, the kind's designed setting, and logs
    // a line; never throws.
    void BuildPropertiesProperty(TcxCustomEditProperties* properties, const QStringList& attributes,
                                 da::TDAField* field);
    // The editor of one cell of a per-record editor column: lines is the other field's value
    // as name=value lines, field the cell's own field. A copy of the repository properties of
    // the lines' "Properties" kind configured from the lines; OnPropertiesBuilt is called with
    // the lines. nullptr (the column keeps its own editor) without lines or field, or when
    // building fails.
    std::unique_ptr<TcxCustomEditProperties> BuildMultiEditorProperties(QObject* item,
                                                                        const QStringList& lines,
                                                                        da::TDAField* field,
                                                                        da::TDADataSource* dataSource);
    // A field value's text as the name=value lines BuildMultiEditorProperties takes.
    static QStringList AttributeLines(const QString& text);

    // ---- Table views built from the table's schema --------------------------------------
    // Resets the view, gives it the standard options, binds it to the source, makes one
    // column per field and applies the table's and the fields' attributes; OnGridViewBuilt
    // last. The source and its table must be given (EAssertionFailed, nothing changed).
    void BuildTableView(class TcxGridDBTableView* tableView, da::TDADataSource* dataSource);
    // BuildGridColumn for every column whose field the table has.
    void BuildGridColumns(class TcxGridDBTableView* tableView, da::TDADataSource* dataSource);
    // One column from its field's attributes; a failure is logged as "(BuildGridColumn)" and
    // the message, and the column keeps what was set before it.
    void BuildGridColumn(class TcxGridColumn* column, da::TDAField* field, da::TDADataSource* dataSource);
    // The field's display width in characters: its "DisplayWidth" attribute when a positive
    // whole number, else 0 (the table engine's fields carry none of their own).
    static int FieldDisplayWidth(const da::TDAField* field);
    // Display width x 10 when the field has one, else NumColumnWidth for dates, numbers,
    // Booleans and counters, else TextColumnWidth (grid columns and tree columns alike).
    int GridColumnWidth(const da::TDAField* field) const;
    // ---- end of table views ----------------------------------------------------------------

    // Data-aware editors and edit forms ---------------------------------------------------
    // The data-aware editor class of an editor kind ("Properties"), ignoring case; the text
    // edit for an empty or unknown kind.
    TcxCustomEditClass GetDBControlClass(const QString& EditType) const;
    // The editor kind of a field's editors and cells: its "Properties" attribute, else
    // "CheckBox" for a Boolean field (a check box, never the words True/False), else empty.
    static QString FieldEditType(const da::TDAField* field);
    // A form of the fields AFields (";"-separated), else the table's "FormEditFields", else
    // every visible field; editors as wide as the table's "FormControlWidth".
    void BuildFormView(TdxLayoutGroup* AGroup, TCustomData* ACustomData, const QString& AFields);
    // Rows of captioned editors in AGroup, sections from "BandCaption", rows from
    // "BeginsLayer"; a field the table lacks raises EDatabaseError.
    void BuildFormView2(TdxLayoutGroup* AGroup, da::TDADataSource* ADataSource, const QStringList& AFields,
                        int AControlWidth, bool ACaptionAlignTop);
    // The field's editor, bound and configured from its attributes; a child of AOwner when
    // that is a widget (else it goes to whoever takes it into a layout).
    TcxCustomEdit* BuildFormEditor(da::TDADataSource* ADataSource, da::TDAField* ADAField, QObject* AOwner,
                                   int AEditorWidth);
    // The first editor bound to the field (ignoring case) among ARoot's children, depth first.
    TcxCustomEdit* FindDBControl(QObject* ARoot, const QString& AFieldName) const;

    // ---- Card views and tree lists built from the table's attributes ---------------------
    // The data source and its table must be given (assertion). Each runs in one update of the
    // view and ends with OnGridViewBuilt / OnTreeViewBuilt.
    void BuildCardView(TcxGridDBCardView* CardView, da::TDADataSource* DataSource);
    // BuildCardRow for every field that has a row.
    void BuildCardRows(TcxGridDBCardView* CardView, da::TDADataSource* DataSource);
    // A failure is logged as "(BuildCardRow)" + message; the row keeps what was set before it.
    void BuildCardRow(TcxGridDBCardViewRow* CardRow, da::TDAField* DAField, TcxGridDBCardView* CardView,
                      da::TDADataSource* DataSource);
    void BuildTreeView(TcxDBTreeList* TreeView, da::TDADataSource* DataSource);
    // Configures the column of every field that has one.
    void BuildTreeColumns(TcxDBTreeList* TreeView, da::TDADataSource* DataSource);
    // A view's background picture: a file name inside the image folder; anything else (an
    // absolute path, a way out with ".." or a link) is refused and logged, as is a missing
    // file, under the builder's name. A null pixmap when refused or missing.
    QPixmap ViewBackgroundPicture(const QString& imageName, const QString& builderName) const;
    // ---- end of card views and tree lists -----------------------------------------------

    // ---- Chart and pivot views built from the table's attributes (BuildChartPivot.cpp) ----
    // Both need a data source with a table (EAssertionFailed before anything changes).
    // The chart: series from "ChartSeries.GroupSummaryKind" / "ChartSeries.Visible", data
    // groups from "ChartDataGroup.Visible" / "ChartDataGroup.DataLevel", the table's
    // "ChartActiveDiagram" (one of TcxGridDBChartView::DiagramNames; another name keeps the
    // column diagram and logs a line) and "ChartCategoriesPerPage" (200).
    void BuildChartView(TcxGridDBChartView* ChartView, da::TDADataSource* DataSource);
    // The pivot grid: one field per table field, each from its own field's "PivotArea"
    // (faFilter) and "PivotSummaryType" (stSum), visible as the field; "KeyFieldNames".
    void BuildPivotGrid(TcxDBPivotGrid* PivotGrid, da::TDADataSource* DataSource);
    // ---- end of chart and pivot views ----

    // ---- Banded views built from the table's attributes (BuildBandView.cpp) ----
    // Built as a table view (source and table must be given, assertion) with the banded
    // sheet and every band removed first; OnGridViewBuilt last.
    void BuildBandView(class TcxGridDBBandedTableView* BandView, da::TDADataSource* DataSource);
    // Per field with a column: BuildGridColumn; a "BandCaption" opens a new band (the first
    // fixed at the left) that takes the following columns; columns before it are in no band
    // and hidden; "Position.ColIndex" (0), "Position.LineCount" (1), "Position.RowIndex" (0)
    // place it, "HeaderHint" is its header hint.
    void BuildBandColumns(class TcxGridDBBandedTableView* BandView, da::TDADataSource* DataSource);
    // ---- end of banded views ----

private:
    void ReadSettings();
    void WriteSettings();
    QString ExportWithDialog(const gui::IExportSource& source, const QString& defaultName,
                             bool collapseExcel);

    TdxLayoutLookAndFeel* m_page;
    TdxLayoutLookAndFeel* m_pageEmbed;
    TdxLayoutLookAndFeel* m_dialog;
    TdxLayoutLookAndFeel* m_toolbar;
    TdxLayoutLookAndFeel* m_webFeel;
    TcxEditStyleController m_editStyle;
    QPointer<TdxBarManager> m_barManager;
    TdxBarManager* m_fallbackBarManager;

    // Settings, styles, skins and export.
    int m_numColumnWidth = 60;
    int m_textColumnWidth = 80;
    gui::TColor m_oddRowColor = 11579647;
    gui::TColor m_evenRowColor = 16777215;
    int m_gridStyle = -1;
    int m_skinIndex = 99;
    QString m_defaultIME;
    gui::TcxStyleRepository m_styleRepository;
    gui::TcxStyleListenerList* m_gridListeners;
    gui::TcxStyleListenerList* m_treeListeners;
    gui::TcxStyleListenerList* m_pivotListeners;
    std::map<const gui::IcxStyleListener*, gui::TcxViewKind> m_gridKinds;
    TcxEditStyleApplier* m_editStyleApplier;
};

extern TDevExpressModule* DevExpress;

// Unit start-up: creates DevExpress (owned by the application object); shut-down frees it.
void InitializeApp_DevExpress();
void FinalizeApp_DevExpress();
