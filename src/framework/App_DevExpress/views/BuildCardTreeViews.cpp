// TDevExpressModule: card views and tree lists built from the table's and the fields'
// attributes.

#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/ImageCenter.h"
#include "framework/App_Common/Logger.h"
#include "framework/App_DevExpress/views/BuildAttributes.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"

#include "platform/dataaccess/DAAttributes.h"
#include "platform/dataaccess/DADataSource.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DAField.h"
#include "platform/grid/GridSummary.h"
#include "platform/rtl/SysUtils.h"
#include "platform/widgets/cardview/CardView.h"
#include "platform/widgets/treelist/TreeList.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <exception>

namespace {

// Writes the builder prefix and the message as one log line. Nothing is logged when there is no
// core or no logger.
void LogBuildError(const QString& builder, const QString& message, TLogType type = mtError)
{
    if (AppCore && AppCore->Logger())
        AppCore->Logger()->Write(QString(builder + message), type, 0);
}

// An rtl::Exception gives its Message, so the log line carries that text. Any other std::exception
// gives what(), read as UTF-8.
QString ErrorText(const std::exception& e)
{
    if (const auto* rtlError = dynamic_cast<const rtl::Exception*>(&e))
        return rtlError->Message();
    return QString::fromUtf8(e.what());
}

bool HasAttribute(const da::TDAAttributes& attributes, const QString& name)
{
    return attributes.IndexOfName(name) >= 0;
}

// A Boolean attribute's value; `fallback` when the text is no Boolean.
bool BoolValue(const da::TDAAttributes& attributes, const QString& name, bool fallback)
{
    // Callers check HasAttribute first, so the fallback stands for a present text that is not a
    // Boolean.
    bool value = fallback;
    return rtl::TryStrToBool(attributes.Values(name).trimmed(), value) ? value : fallback;
}

int IntValue(const da::TDAAttributes& attributes, const QString& name, int fallback)
{
    // A text that is no whole number, including an empty one, gives the fallback. E.g. " 3 " gives
    // 3.
    return rtl::StrToIntDef(attributes.Values(name).trimmed(), fallback);
}

} // namespace

// Returns an empty pixmap for an empty name, a missing image centre or a rejected name. Otherwise
// it returns whatever GetBitmap gives, with a warning when that pixmap is null.
QPixmap TDevExpressModule::ViewBackgroundPicture(const QString& imageName, const QString& builderName) const
{
    const QString name = imageName.trimmed();
    if (name.isEmpty() || !AppCore || !AppCore->ImageCenter())
        return {};
    // Only a plain name below the image folder: no absolute path, drive, or "..".
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    // Backslashes become slashes before the split, so a ".." segment between backslashes is found
    // as well.
    const QStringList parts =
        QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'));
    // Rejects names such as "/x.png", "\x.png", "C:x.png" and "img/../x.png", while "logo.png" and
    // "sub/logo.png" pass.
    bool safe = !QDir::isAbsolutePath(name) && !name.startsWith(QLatin1Char('/')) &&
                !name.startsWith(QLatin1Char('\\')) && !drive.match(name).hasMatch() &&
                !parts.contains(QStringLiteral(".."));
    if (safe) {
        // A link inside the folder must not lead out of it either.
        const QString folder = QFileInfo(AppCore->ImageCenter()->ImagePath()).canonicalFilePath();
        const QString file = QFileInfo(AppCore->ImageCenter()->ImagePath() + name).canonicalFilePath();
        // A file that does not exist passes, because there is nothing to resolve, and the lookup
        // below then logs it as not found. An existing file must resolve inside the resolved
        // folder. The appended slash stops a sibling folder whose name starts with the folder's
        // name from matching.
        safe = file.isEmpty() || (!folder.isEmpty() && file.startsWith(folder + QLatin1Char('/')));
    }
    if (!safe) {
        LogBuildError(builderName, QStringLiteral("背景图片必须在图片目录中: %1").arg(name));
        return {};
    }
    // A null pixmap is still returned, so the view gets no background, and this is logged as a
    // warning rather than an error.
    QPixmap picture = AppCore->ImageCenter()->GetBitmap(name);
    if (picture.isNull())
        LogBuildError(builderName, QStringLiteral("找不到背景图片: %1").arg(name), mtWarning);
    return picture;
}

// ---- Card views ---------------------------------------------------------------------------

void TDevExpressModule::BuildCardView(TcxGridDBCardView* CardView, da::TDADataSource* DataSource)
{
    // Debug builds stop on missing input. Release builds return without touching the view.
    Q_ASSERT(CardView && DataSource && DataSource->DataTable());
    if (!CardView || !DataSource || !DataSource->DataTable())
        return;
    da::TDADataTable* table = DataSource->DataTable();
    const da::TDAAttributes& attributes = table->CustomAttributes();

    CardView->BeginUpdate();
    // The destructor ends the update whichever way the function exits, including an exception from
    // the code below.
    struct TEndUpdate
    {
        TcxGridDBCardView* view;
        ~TEndUpdate() { view->EndUpdate(); }
    } endUpdate{CardView};

    CardView->ClearRows();
    RegisterGridStyleListener(CardView, gui::TcxViewKind::Card);
    // The view's filter ignores case by itself.
    CardView->OptionsData().Editing = DataSource->AutoEdit();
    CardView->OptionsData().Deleting = false;
    CardView->OptionsData().Inserting = false;
    CardView->OptionsBehavior().GoToNextCellOnEnter = true;
    CardView->OptionsBehavior().FocusFirstCellOnNewRecord = true;
    CardView->SetLayoutDirection(TcxCardLayoutDirection::ldVertical);
    CardView->OptionsCustomize().LayeredRows = true;
    CardView->OptionsCustomize().RowMoving = true;
    CardView->OptionsCustomize().RowFiltering = false;
    CardView->OptionsView().SeparatorWidth = 2;
    CardView->OptionsView().CardIndent = 2;
    CardView->OptionsView().CellAutoHeight = true;
    CardView->SetDataSource(DataSource);

    // Table attributes; a missing one leaves the setting above.
    buildattr::TViewSettings settings;
    // For a card view, only the members set here take table attributes. GroupByBox,
    // IndicatorWidth, Footer and the others are ignored.
    settings.Editing = &CardView->OptionsData().Editing;
    settings.Deleting = &CardView->OptionsData().Deleting;
    settings.Inserting = &CardView->OptionsData().Inserting;
    settings.MultiSelect = &CardView->OptionsSelection().MultiSelect;
    settings.ShowEditButtons = &CardView->OptionsView().ShowEditButtons;
    settings.BackgroundBitmap = [this, CardView](const QString& imageName, const QString& logText) {
        CardView->SetBackgroundBitmap(ViewBackgroundPicture(imageName, logText));
    };
    // A RowLayout of 1 gives vertical rows, and any other number, 0 included, gives horizontal
    // rows.
    settings.RowLayout = [CardView](int rowLayout) {
        CardView->SetRowLayout(rowLayout == 1 ? TcxCardRowLayout::rlVertical
                                              : TcxCardRowLayout::rlHorizontal);
    };
    settings.CardWidth = &CardView->OptionsView().CardWidth;
    settings.CardBorderWidth = &CardView->OptionsView().CardBorderWidth;
    settings.SeparatorWidth = &CardView->OptionsView().SeparatorWidth;
    settings.CaptionWidth = &CardView->OptionsView().CaptionWidth;
    // Applied after the defaults above, so attributes present on the table replace them.
    buildattr::ApplyViewAttributes(attributes, settings, QStringLiteral("(BuildCardView)"));

    // One row per field.
    for (int f = 0; f < table->FieldCount(); ++f) {
        const da::TDAField* field = table->Fields(f);
        TcxGridDBCardViewRow* row = CardView->CreateRow();
        row->SetFieldName(field->Name());
        row->SetVisible(field->Visible());
    }
    CardView->SetKeyFieldNames(attributes.Values(QStringLiteral("KeyFieldNames")));
    // Rows are first created with each field's name and visibility. BuildCardRows then finds each
    // row by field name and sets its editor and placement.
    BuildCardRows(CardView, DataSource);
    CardView->LayoutChanged();

    if (OnGridViewBuilt) {
        try {
            // The handler runs before endUpdate's destructor, so the view is still inside its
            // update while the handler sees it. Only std::exception is caught here.
            OnGridViewBuilt(CardView);
        } catch (const std::exception& e) {
            // A failing handler leaves the view as built.
            LogBuildError(QStringLiteral("(BuildCardView)"), ErrorText(e));
        }
    }
}

void TDevExpressModule::BuildCardRows(TcxGridDBCardView* CardView, da::TDADataSource* DataSource)
{
    // Expects the arguments that BuildCardView has already checked.
    Q_ASSERT(CardView && DataSource && DataSource->DataTable());
    da::TDADataTable* table = DataSource->DataTable();
    for (int f = 0; f < table->FieldCount(); ++f) {
        da::TDAField* field = table->Fields(f);
        // A field with no row of that name is skipped.
        if (TcxGridDBCardViewRow* row = CardView->RowByFieldName(field->Name()))
            BuildCardRow(row, field, CardView, DataSource);
    }
}

void TDevExpressModule::BuildCardRow(TcxGridDBCardViewRow* CardRow, da::TDAField* DAField,
                                     TcxGridDBCardView* CardView, da::TDADataSource* DataSource)
{
    // Any failure, including a missing row or field, is logged and ends only this row's build,
    // leaving the row as far as it got.
    try {
        if (!CardRow || !DAField || !CardView)
            throw rtl::Exception(QStringLiteral("没有卡片行或字段"));
        const da::TDAAttributes& attributes = DAField->CustomAttributes();
        // Reset first, so a row with neither BandCaption nor BeginsLayer stays in the layer of the
        // row before it.
        CardRow->Position().BeginsLayer = false;
        CardRow->SetProperties(GetProperties(FieldEditType(DAField))->Clone());
        // The width is the field's display width times ten, so 12 gives 120.
        CardRow->SetWidth(FieldDisplayWidth(DAField) * 10);
        // Options.Editing also sets Focusing, so a read-only row cannot be focused either. A text
        // that is no Boolean reads as false.
        if (HasAttribute(attributes, QStringLiteral("Options.Editing"))) {
            const bool editing = BoolValue(attributes, QStringLiteral("Options.Editing"), false);
            CardRow->Options().Editing = editing;
            CardRow->Options().Focusing = editing;
        }
        const QString band = attributes.Values(QStringLiteral("BandCaption")).trimmed();
        // A BandCaption inserts a read-only, unfilterable category row at this row's index. Both
        // rows start a new layer, so the caption heads the rows that follow.
        if (!band.isEmpty()) {
            TcxGridDBCardViewRow* category = CardView->InsertRow(CardRow->Index());
            category->SetKind(TcxCardRowKind::rkCategory);
            category->SetCaption(band);
            category->SetExpanded(true);
            category->Options().Editing = false;
            category->Options().Filtering = false;
            category->Position().BeginsLayer = true;
            CardRow->Position().BeginsLayer = true;
        }
        // No fallback: a text that is no Boolean is a failure of this row.
        if (HasAttribute(attributes, QStringLiteral("BeginsLayer")))
            CardRow->Position().BeginsLayer =
                rtl::StrToBool(attributes.Values(QStringLiteral("BeginsLayer")).trimmed());
        // A present text that is no whole number gives 2, and anything below 1 becomes 1, e.g. "0"
        // gives 1.
        if (HasAttribute(attributes, QStringLiteral("Position.LineCount")))
            CardRow->Position().LineCount =
                std::max(1, IntValue(attributes, QStringLiteral("Position.LineCount"), 2));
        // The field's own editor settings are applied last, after placement, and then the row is
        // told its properties changed.
        BuildProperties(CardView, CardRow->Properties(), DAField, DataSource);
        CardRow->PropertiesChanged();
    } catch (const std::exception& e) {
        LogBuildError(QStringLiteral("(BuildCardRow)"), ErrorText(e));
    }
}

// ---- Tree lists ---------------------------------------------------------------------------

void TDevExpressModule::BuildTreeView(TcxDBTreeList* TreeView, da::TDADataSource* DataSource)
{
    // Debug builds stop on missing input. Release builds return without touching the tree.
    Q_ASSERT(TreeView && DataSource && DataSource->DataTable());
    if (!TreeView || !DataSource || !DataSource->DataTable())
        return;
    da::TDADataTable* table = DataSource->DataTable();
    const da::TDAAttributes& attributes = table->CustomAttributes();

    TreeView->BeginUpdate();
    // Ends the update on every exit, so the OnTreeViewBuilt handler below still runs inside the
    // update.
    struct TEndUpdate
    {
        TcxDBTreeList* view;
        ~TEndUpdate() { view->EndUpdate(); }
    } endUpdate{TreeView};

    // All columns are deleted first, so a rebuild of the same tree starts with no columns.
    TreeView->DeleteAllColumns();
    TreeView->SetDataSource(DataSource);
    RegisterTreeStyleListener(TreeView);
    // Only the first of the ';'-separated key field names becomes the tree's key field, e.g.
    // "ID;Code" gives "ID".
    TreeView->SetKeyField(attributes.Values(QStringLiteral("KeyFieldNames")).section(QLatin1Char(';'), 0, 0));
    TreeView->SetParentField(attributes.Values(QStringLiteral("ParentField")));
    // Editing follows AutoEdit. OptionsData.Editing is not among the attributes this tree applies
    // below, so the table attribute cannot change it here.
    TreeView->OptionsData().Editing = DataSource->AutoEdit();
    TreeView->OptionsData().Deleting = false;
    TreeView->OptionsData().Inserting = false;
    TreeView->OptionsSelection().HideSelection = false;
    TreeView->OptionsCustomizing().RowSizing = true;
    TreeView->OptionsCustomizing().ColumnCustomizing = true;
    TreeView->OptionsCustomizing().SimpleCustomizeBox = true;
    TreeView->OptionsBehavior().FocusCellOnCycle = true;
    TreeView->OptionsBehavior().GoToNextCellOnEnter = true;
    TreeView->OptionsView().Indicator = true;
    TreeView->OptionsView().IndicatorWidth = 24;
    TreeView->OptionsView().ShowRoot = true;
    // A tree list takes only Footer, ColumnAutoWidth and CellAutoHeight from the table attributes.
    // All other view attributes are ignored for it.
    buildattr::TViewSettings settings;
    settings.Footer = &TreeView->OptionsView().Footer;
    settings.ColumnAutoWidth = &TreeView->OptionsView().ColumnAutoWidth;
    settings.CellAutoHeight = &TreeView->OptionsView().CellAutoHeight;
    buildattr::ApplyViewAttributes(attributes, settings, QStringLiteral("(BuildTreeView)"));
    TreeView->PopupMenus().GroupFooterMenu = true;
    TreeView->PopupMenus().FooterMenu = true;
    TreeView->PopupMenus().ColumnHeaderMenu = true;

    // One column per field.
    for (int f = 0; f < table->FieldCount(); ++f) {
        const da::TDAField* field = table->Fields(f);
        TcxDBTreeListColumn* column = TreeView->CreateColumn();
        column->SetFieldName(field->Name());
        column->SetVisible(field->Visible());
    }
    // Summaries are set on the columns in BuildTreeColumns, so the group-footer check that follows
    // must run after it. That check only switches GroupFooters on, never off.
    BuildTreeColumns(TreeView, DataSource);
    // Group footers show when a column has a group-footer summary to show in them.
    for (int c = 0; c < TreeView->ColumnCount(); ++c)
        if (TreeView->Columns(c)->GroupFooterSummary().Kind != grid::TSummaryKind::skNone)
            TreeView->OptionsView().GroupFooters = true;
    // The layout is recomputed once, after all columns and options are set.
    TreeView->LayoutChanged();

    if (OnTreeViewBuilt) {
        try {
            OnTreeViewBuilt(TreeView);
        } catch (const std::exception& e) {
            // A failing handler leaves the tree as built.
            LogBuildError(QStringLiteral("(BuildTreeView)"), ErrorText(e));
        }
    }
}

void TDevExpressModule::BuildTreeColumns(TcxDBTreeList* TreeView, da::TDADataSource* DataSource)
{
    Q_ASSERT(TreeView && DataSource && DataSource->DataTable());
    da::TDADataTable* table = DataSource->DataTable();
    // Walks the fields rather than the columns, so a column whose field the table lacks keeps its
    // current settings.
    for (int f = 0; f < table->FieldCount(); ++f) {
        da::TDAField* field = table->Fields(f);
        TcxDBTreeListColumn* column = TreeView->ColumnByFieldName(field->Name());
        if (!column)
            continue;
        // One failing column leaves the others to build.
        try {
            const da::TDAAttributes& attributes = field->CustomAttributes();
            column->SetCaptionAlignment(Qt::AlignCenter);
            // Tree columns take GridColumnWidth, whereas card rows use the display width times
            // ten.
            column->SetWidth(GridColumnWidth(field));
            column->SetProperties(GetProperties(FieldEditType(field))->Clone());
            // As with card rows, Options.Editing also sets Focusing, and a text that is no Boolean
            // reads as false.
            if (HasAttribute(attributes, QStringLiteral("Options.Editing"))) {
                const bool editing = BoolValue(attributes, QStringLiteral("Options.Editing"), false);
                column->Options().Editing = editing;
                column->Options().Focusing = editing;
            }
            // A style name is looked up, trimmed, only when its attribute is present.
            if (HasAttribute(attributes, QStringLiteral("Styles.Content")))
                column->Styles().Content =
                    GetStyle(attributes.Values(QStringLiteral("Styles.Content")).trimmed());
            if (HasAttribute(attributes, QStringLiteral("Styles.Footer")))
                column->Styles().Footer =
                    GetStyle(attributes.Values(QStringLiteral("Styles.Footer")).trimmed());
            column->Changed();
            // Both summaries share kind, and each one is set only when its kind name reads. An
            // unknown or empty name leaves that summary as it was, and the format text is passed
            // untrimmed.
            grid::TSummaryKind kind = grid::TSummaryKind::skNone;
            if (grid::SummaryKindFromName(attributes.Values(QStringLiteral("Summary.FooterKind")).trimmed(),
                                          &kind))
                column->SetFooterSummary(kind, attributes.Values(QStringLiteral("Summary.FooterFormat")));
            if (grid::SummaryKindFromName(
                    attributes.Values(QStringLiteral("Summary.GroupFooterKind")).trimmed(), &kind))
                column->SetGroupFooterSummary(kind,
                                              attributes.Values(QStringLiteral("Summary.GroupFooterFormat")));
            // Field-specific editor settings come after the summaries, and the column is notified
            // again afterwards.
            BuildProperties(TreeView, column->Properties(), field, DataSource);
            column->Changed();
        } catch (const std::exception& e) {
            // The error is logged and the loop moves on to the next field.
            LogBuildError(QStringLiteral("(BuildTreeColumns)"), ErrorText(e));
        }
    }
}
