/*
 * Keeps one wrap info per wrapped control in a TControlWrapper, and builds two concrete behaviours
 * on that: a column pop-up menu for grid table views and a row colouring driven by data-table
 * attributes. AddWrap registers a wrap info and watches its target's destroyed signal.
 * TargetFreed, Unwrap and UnwrapAll all end in Release, which disconnects that watch and calls the
 * info's UnWrap before the info is freed. TTableViewColorWrapper hooks the view builder's
 * callbacks; for each built view it reads the table's attributes into a TTableColorWrapInfo, which
 * installs DecorateCell on the view's cell-decoration chain.
 */
#include "framework/App_Class/views/ControlWrappers.h"

#include "framework/App_DevExpress/views/DevExpressModule.h"

#include "platform/dataaccess/DADataSource.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DAField.h"
#include "platform/grid/GridSummary.h"
#include "platform/rtl/Exceptions.h"
#include "platform/widgets/bars/BarManager.h"
#include "platform/widgets/cardview/CardView.h"
#include "platform/widgets/dbeditors/EditProperties.h"
#include "platform/widgets/gridbase/CustomGridView.h"
#include "platform/widgets/tableview/GridColumn.h"
#include "platform/widgets/tableview/GridTableGrouping.h"
#include "platform/widgets/tableview/GridTableView.h"
#include "platform/widgets/treelist/TreeList.h"

#include <QAction>
#include <QLocale>
#include <QMenu>

#include <algorithm>
#include <cmath>
#include <functional>

// Created by InitializeApp_Class and freed by FinalizeApp_Class; nullptr outside that span.
TTableViewPopupMenuWrapper* TableViewPopupMenuWrapper = nullptr;
TTableViewColorWrapper* TableViewColorWrapper = nullptr;

// ---- TWrapInfo / TControlWrapper -------------------------------------------------------

TWrapInfo::TWrapInfo(QObject* ATarget) : m_target(ATarget), m_targetKey(ATarget) {}

// A single process-wide hook; while it is nullptr, nobody is told.
void (*TWrapInfo::FreeNotification)(const TWrapInfo*) = nullptr;

TWrapInfo::~TWrapInfo()
{
    // Runs from the base destructor, so by this point any derived part of the wrap info has
    // already been destroyed.
    if (FreeNotification)
        FreeNotification(this);
}

TControlWrapper::TControlWrapper(QObject* AOwner) : QObject(AOwner) {}

TControlWrapper::~TControlWrapper()
{
    UnwrapAll();
}

void TControlWrapper::UnwrapAll()
{
    // While this is set, TargetFreed returns at once, so destroyed signals raised during the
    // teardown cannot edit m_wrapInfos in the middle of the loop.
    m_destroying = true;
    // Newest first, so a wrap made on top of another's handlers comes off before it.
    while (!m_wrapInfos.empty()) {
        // Each info is taken out of the vector before Release, so the list never holds an info
        // that is being released.
        std::unique_ptr<TWrapInfo> info = std::move(m_wrapInfos.back());
        m_wrapInfos.pop_back();
        Release(std::move(info));
    }
    m_destroying = false;
}

std::unique_ptr<TWrapInfo> TControlWrapper::CreateWrapInfo(QObject* ATarget)
{
    return std::make_unique<TWrapInfo>(ATarget);
}

TWrapInfo* TControlWrapper::Wrap(QObject* ATarget)
{
    return AddWrap(CreateWrapInfo(ATarget));
}

TWrapInfo* TControlWrapper::AddWrap(std::unique_ptr<TWrapInfo> AWrapInfo)
{
    if (!AWrapInfo)
        return nullptr;
    // The target's earlier info is unwrapped first; since infos enter the list only here, each
    // target has at most one info.
    Unwrap(AWrapInfo->TargetKey());
    AWrapInfo->m_wrapper = this;
    if (QObject* target = AWrapInfo->Target()) {
        const QObject* key = AWrapInfo->TargetKey();
        // The lambda captures the key, not the info, because the info can be replaced or freed
        // before the signal fires; TargetFreed looks the info up again.
        AWrapInfo->m_freeNotification =
            connect(target, &QObject::destroyed, this, [this, key] { TargetFreed(key); });
    }
    m_wrapInfos.push_back(std::move(AWrapInfo));
    return m_wrapInfos.back().get();
}

TWrapInfo* TControlWrapper::FindWrapInfo(const QObject* ATarget) const
{
    for (const auto& info : m_wrapInfos) {
        if (info->TargetKey() == ATarget)
            return info.get();
    }
    return nullptr;
}

void TControlWrapper::Unwrap(const QObject* ATarget)
{
    const auto it = std::find_if(m_wrapInfos.begin(), m_wrapInfos.end(),
                                 [ATarget](const auto& info) { return info->TargetKey() == ATarget; });
    if (it == m_wrapInfos.end())
        return;
    std::unique_ptr<TWrapInfo> info = std::move(*it);
    m_wrapInfos.erase(it);
    Release(std::move(info));
}

void TControlWrapper::TargetFreed(const QObject* ATarget)
{
    // During UnwrapAll the infos are already being released.
    if (m_destroying)
        return;
    // A widget tells of its end from its own destructor, while pointers to it still hold it:
    // the wrap info must see a target that is gone, not a half-destroyed one.
    if (TWrapInfo* info = FindWrapInfo(ATarget))
        info->m_target.clear();
    Unwrap(ATarget);
}

void TControlWrapper::Release(std::unique_ptr<TWrapInfo> AWrapInfo)
{
    // The watch is disconnected first; the info is then freed when AWrapInfo goes out of scope,
    // which runs its destructor and FreeNotification.
    disconnect(AWrapInfo->m_freeNotification);
    AWrapInfo->UnWrap();
}

// ---- TTableViewPopupMenuWrapper --------------------------------------------------------

namespace {

using TColumnAction = std::function<void(TcxGridDBTableView* view, TcxGridColumn* column)>;

// A button whose action runs on the view's focused column; nothing without one.
TdxBarButton* AddColumnButton(TdxBarManager* manager, TdxBarPopupMenu* menu, TdxBarItemLinks& links,
                              const QString& caption, TcxGridDBTableView* view, TColumnAction action)
{
    // The button is created on the menu's manager but linked into links, which may belong to a
    // submenu rather than to the menu itself.
    TdxBarButton* button = manager->AddButton(menu);
    button->SetCaption(caption);
    links.Add(button);
    // Guarded, so a click after the view has been freed does nothing.
    QPointer<TcxGridDBTableView> guarded(view);
    QObject::connect(button->LinkAction(), &QAction::triggered, button, [guarded, action] {
        if (!guarded)
            return;
        TcxGridColumn* column = guarded->FocusedColumn();
        if (!column)
            return;
        action(guarded.data(), column);
        // Regrouping for a new summary rebuilds the rows: the focus stays on the column.
        if (guarded && guarded->FocusedColumn() != column)
            guarded->SetFocusedColumn(column);
    });
    return button;
}

TdxBarSubItem* AddSubMenu(TdxBarManager* manager, TdxBarPopupMenu* menu, const QString& caption)
{
    TdxBarSubItem* sub = manager->AddSubItem(menu);
    sub->SetCaption(caption);
    menu->ItemLinks().Add(sub);
    return sub;
}

void ApplySummaries(TcxGridDBTableView* view)
{
    if (TcxGridTableGrouping* grouping = view->Grouping())
        grouping->ApplyColumns();
    view->RefreshFooter();
}

// The editor settings of the column, created as plain text settings when it has none, with
// the horizontal alignment changed.
void SetColumnAlignment(TcxGridColumn* column, Qt::Alignment horizontal)
{
    // The column's settings are cloned and the clone is set back through SetProperties; a column
    // without settings gets fresh text-edit settings.
    std::unique_ptr<TcxCustomEditProperties> properties =
        column->Properties() ? column->Properties()->Clone() : CreateEditProperties(TcxEditKind::TextEdit);
    properties->HorzAlignment = horizontal;
    column->SetProperties(std::move(properties));
}

} // namespace

void TTableViewPopupMenuWrapper::WrapTableView(TcxGridDBTableView* ATableView, TdxBarPopupMenu* APopupMenu)
{
    // Both checks throw before anything is added to the menu.
    if (!APopupMenu || !APopupMenu->BarManager())
        throw rtl::EAssertionFailed(QStringLiteral("The pop-up menu has no bar manager"));
    if (!ATableView)
        throw rtl::EAssertionFailed(QStringLiteral("No table view to wrap"));
    TdxBarManager* manager = APopupMenu->BarManager();
    TdxBarItemLinks& links = APopupMenu->ItemLinks();
    // A separator is added only when the menu already has entries, so a fresh menu does not start
    // with one.
    if (links.Count() > 0)
        links.Add(manager->AddSeparator(APopupMenu));

    TdxBarSubItem* sorting = AddSubMenu(manager, APopupMenu, QStringLiteral("排序方式"));
    const std::pair<const char*, TcxDataSortOrder> orders[] = {
        {"升序", soAscending}, {"降序", soDescending}, {"无", soNone}};
    for (const auto& [caption, order] : orders) {
        AddColumnButton(manager, APopupMenu, sorting->ItemLinks(), QString::fromUtf8(caption), ATableView,
                        [order](TcxGridDBTableView*, TcxGridColumn* column) { column->SetSortOrder(order); });
    }

    // The two switches act on the view and show pressed while their part is on.
    QPointer<TcxGridDBTableView> guarded(ATableView);
    // option points to a bool member of the view's options, so one lambda serves both switches.
    const auto addSwitch = [&](const QString& caption, bool TcxGridOptionsView::*option) {
        TdxBarButton* button = manager->AddButton(APopupMenu);
        button->SetCaption(caption);
        links.Add(button);
        QAction* action = button->LinkAction();
        action->setCheckable(true);
        action->setChecked(ATableView->OptionsView().*option);
        QObject::connect(action, &QAction::triggered, button, [guarded, option, action] {
            if (!guarded)
                return;
            // Toggles the option through a reference and lets ApplyOptions make the view take it;
            // the check mark then follows the new value.
            bool& on = guarded->OptionsView().*option;
            on = !on;
            guarded->ApplyOptions();
            action->setChecked(on);
        });
        if (QMenu* shown = APopupMenu->Menu()) {
            // The check mark is read again before each showing, because the option may have been
            // changed by other means.
            QObject::connect(shown, &QMenu::aboutToShow, button, [guarded, option, action] {
                if (guarded)
                    action->setChecked(guarded->OptionsView().*option);
            });
        }
    };
    addSwitch(QStringLiteral("分组框"), &TcxGridOptionsView::GroupByBox);
    addSwitch(QStringLiteral("汇总栏"), &TcxGridOptionsView::Footer);

    TdxBarSubItem* summaries = AddSubMenu(manager, APopupMenu, QStringLiteral("汇总方式"));
    using grid::TSummaryKind;
    const std::pair<const char*, TSummaryKind> kinds[] = {
        {"合计(Sum)", TSummaryKind::skSum},       {"计数(Count)", TSummaryKind::skCount},
        {"最大值(Max)", TSummaryKind::skMax},     {"最小值(Min)", TSummaryKind::skMin},
        {"平均值(Avg)", TSummaryKind::skAverage}, {"无(None)", TSummaryKind::skNone}};
    for (const auto& [caption, kind] : kinds) {
        AddColumnButton(manager, APopupMenu, summaries->ItemLinks(), QString::fromUtf8(caption), ATableView,
                        [kind](TcxGridDBTableView* view, TcxGridColumn* column) {
                            // Footer and group footer get the same kind; ApplySummaries then
                            // reapplies the grouping and refreshes the footer.
                            column->Summary().FooterKind = kind;
                            column->Summary().GroupFooterKind = kind;
                            ApplySummaries(view);
                        });
    }

    TdxBarButton* fitAll = manager->AddButton(APopupMenu);
    fitAll->SetCaption(QStringLiteral("最佳宽度(所有列)"));
    links.Add(fitAll);
    // Acts on the view as a whole rather than on the focused column, so it does not go through
    // AddColumnButton.
    QObject::connect(fitAll->LinkAction(), &QAction::triggered, fitAll, [guarded] {
        if (guarded)
            guarded->ApplyBestFit(nullptr);
    });
    AddColumnButton(manager, APopupMenu, links, QStringLiteral("最佳宽度"), ATableView,
                    [](TcxGridDBTableView* view, TcxGridColumn* column) { view->ApplyBestFit(column); });

    TdxBarSubItem* alignment = AddSubMenu(manager, APopupMenu, QStringLiteral("对齐方式"));
    const std::pair<const char*, Qt::Alignment> alignments[] = {
        {"左对齐", Qt::AlignLeft}, {"右对齐", Qt::AlignRight}, {"居中", Qt::AlignHCenter}};
    for (const auto& [caption, horizontal] : alignments) {
        AddColumnButton(manager, APopupMenu, alignment->ItemLinks(), QString::fromUtf8(caption), ATableView,
                        [horizontal](TcxGridDBTableView*, TcxGridColumn* column) {
                            SetColumnAlignment(column, horizontal);
                        });
    }
}

// ---- Row colouring ---------------------------------------------------------------------

namespace {

// A node as a number when the whole text is one (C notation, as schemas write them).
bool NodeNumber(const rtl::Variant& node, double& number)
{
    bool ok = false;
    // The C locale reads a dot as the decimal separator, whatever the user's locale: " 2.5 " is
    // trimmed and gives 2.5. Infinite or NaN results count as not a number.
    number = QLocale::c().toDouble(rtl::VarToStr(node).trimmed(), &ok);
    return ok && std::isfinite(number);
}

} // namespace

int ColorNodeIndex(const rtl::Variant& AValue, const std::vector<rtl::Variant>& ANodes)
{
    // An empty or Null value matches no node.
    if (rtl::VarIsEmptyOrNull(AValue))
        return -1;
    for (std::size_t i = 0; i < ANodes.size(); ++i) {
        try {
            // Node i matches when the value is not greater than it: with nodes 10, 20, 30, a value
            // of 15 gives 1, 30 gives 2 and 35 gives -1.
            if (rtl::VarCompareValue(AValue, ANodes[i]) != rtl::VarCompareResult::GreaterThan)
                return int(i);
        } catch (const rtl::Exception&) {
            // A node of another kind than the value (a text node for a number) matches nothing.
        }
    }
    return -1;
}

TTableColorWrapInfo::~TTableColorWrapInfo()
{
    // Takes the decoration off before the info goes, so the chain keeps no decorator that captures
    // a freed this.
    TTableColorWrapInfo::UnWrap();
}

TcxCellDecorationChain* TTableColorWrapInfo::Chain() const
{
    QObject* target = Target();
    // Table and card views reach their chain through TcxCustomGridView, tree lists have their own,
    // and any other target or a freed one gives nullptr.
    if (auto* view = qobject_cast<TcxCustomGridView*>(target))
        return &view->CellDecorations();
    if (auto* tree = qobject_cast<TcxDBTreeList*>(target))
        return &tree->CellDecorations();
    return nullptr;
}

void TTableColorWrapInfo::Configure(da::TDADataTable* ATable)
{
    m_dataTable = ATable;
    const da::TDAAttributes& attributes = ATable->CustomAttributes();
    m_colorField = attributes.Values(QStringLiteral("ColorField")).trimmed();
    // Every list is cleared first, so Configure can run again on the same info.
    m_colorNodes.clear();
    m_colors.clear();
    m_paintColors.clear();
    m_numericNodes.clear();
    const QString nodes = attributes.Values(QStringLiteral("ColorNodes"));
    if (!nodes.trimmed().isEmpty()) {
        // The nodes stay text and are not trimmed here: "10;20;30" gives three nodes, and
        // NodeNumber trims them when it reads them as numbers.
        for (const QString& node : nodes.split(QLatin1Char(';')))
            m_colorNodes.push_back(rtl::Variant(node));
    }
    const QString colors = attributes.Values(QStringLiteral("ColorArray"));
    if (!colors.trimmed().isEmpty()) {
        for (const QString& color : colors.split(QLatin1Char(';'))) {
            gui::TColor value = gui::clNone;
            if (!gui::TryStringToColor(color.trimmed(), value)) {
                // An unreadable colour leaves the lists unequal, so nothing is installed.
                m_colors.clear();
                m_paintColors.clear();
                break;
            }
            m_colors.push_back(value);
            // Kept in step with m_colors, one paint colour per parsed colour.
            m_paintColors.push_back(gui::ColorFromTColor(value));
        }
    }
    // Ascending numeric nodes are searched as numbers; any other list node by node.
    for (const rtl::Variant& node : m_colorNodes) {
        double number = 0;
        if (!NodeNumber(node, number)) {
            // A single non-numeric node drops the whole numeric list.
            m_numericNodes.clear();
            break;
        }
        m_numericNodes.push_back(number);
    }
    // Equal neighbours still count as sorted; 10;30;20 is numeric but out of order, so it is
    // cleared and cells fall back to ColorNodeIndex.
    if (!std::is_sorted(m_numericNodes.begin(), m_numericNodes.end()))
        m_numericNodes.clear();
    m_field = ATable->FindField(m_colorField);
    // A missing field leaves m_field null and the index at -1, which makes DecorateCell do
    // nothing.
    m_fieldIndex = m_field ? ATable->IndexOfField(m_field) : -1;

    QObject* target = Target();
    m_hasColorItem = false;
    // The decoration is installed only when the view shows the colour field itself.
    if (auto* table = qobject_cast<TcxGridDBTableView*>(target))
        m_hasColorItem = table->GetColumnByFieldName(m_colorField) != nullptr;
    else if (auto* card = qobject_cast<TcxGridDBCardView*>(target))
        m_hasColorItem = card->RowByFieldName(m_colorField) != nullptr;
    else if (auto* tree = qobject_cast<TcxDBTreeList*>(target))
        m_hasColorItem = tree->ColumnByFieldName(m_colorField) != nullptr;
}

void TTableColorWrapInfo::Wrap()
{
    // Any earlier decoration comes off first, so a second Wrap does not install two.
    UnWrap();
    // Nodes and colours must pair one to one: 3 nodes with 3 colours install, while 3 nodes with 2
    // colours, or with a colour list cleared by an unreadable entry, do not.
    if (m_colorNodes.empty() || m_colors.size() != m_colorNodes.size() || !m_hasColorItem)
        return;
    TcxCellDecorationChain* chain = Chain();
    if (!chain)
        return;
    // The returned handle lets UnWrap remove exactly this decorator; the lambda captures this,
    // which the destructor's UnWrap keeps valid.
    m_handle = chain->AddDecorator(
        [this](const TcxCellContext& cell, TcxCellStyle& style) { DecorateCell(cell, style); });
}

void TTableColorWrapInfo::UnWrap()
{
    // A handle of 0 means nothing is installed, so a second UnWrap does nothing.
    if (m_handle == 0)
        return;
    // A freed view took its chain with it.
    if (TcxCellDecorationChain* chain = Chain())
        chain->Remove(m_handle);
    m_handle = 0;
}

void TTableColorWrapInfo::DecorateCell(const TcxCellContext& ACell, TcxCellStyle& AStyle) const
{
    // Selected cells keep the selection colours.
    if (ACell.Selected)
        return;
    if (auto* table = qobject_cast<TcxGridDBTableView*>(Target())) {
        // A table column with its own content style keeps that style.
        if (const TcxGridColumn* column = table->ColumnOfModelColumn(ACell.Column);
            column && column->Styles().Content)
            return;
    }
    const da::TDADataTable* dataTable = m_dataTable.data();
    // These checks cover a table that changed after Configure: the row must be in range, and the
    // stored index must still hold the same field.
    if (!dataTable || ACell.Row < 0 || ACell.Row >= dataTable->ViewCount())
        return;
    if (m_fieldIndex < 0 || m_fieldIndex >= dataTable->FieldCount() ||
        dataTable->Fields(m_fieldIndex) != m_field)
        return;
    const rtl::Variant value = dataTable->ViewValue(ACell.Row, m_fieldIndex);
    int node = -1;
    // lower_bound finds the first node not below the value, which is the same rule as
    // ColorNodeIndex: with nodes 10, 20, 30, the value 15 gives 1, 20 gives 1 and 35 gives no
    // colour.
    if (!m_numericNodes.empty() && rtl::VarIsNumeric(value)) {
        // The common case, without text conversions per cell.
        const double number = rtl::VarToFloat(value);
        const auto it = std::lower_bound(m_numericNodes.begin(), m_numericNodes.end(), number);
        if (it != m_numericNodes.end())
            node = int(it - m_numericNodes.begin());
    } else {
        node = ColorNodeIndex(value, m_colorNodes);
    }
    // An invalid paint colour leaves the background as it is.
    if (node >= 0 && m_paintColors[std::size_t(node)].isValid())
        AStyle.Background = m_paintColors[std::size_t(node)];
}

// ---- TTableViewColorWrapper ------------------------------------------------------------

TTableViewColorWrapper::TTableViewColorWrapper(QObject* AOwner) : TControlWrapper(AOwner)
{
    // Without the view builder, no hooks are installed and views are only wrapped by explicit Wrap
    // calls.
    if (!DevExpress)
        return;
    QPointer<TTableViewColorWrapper> self(this);
    // The new handler wraps the view and then calls the handler set before it, so wrappers
    // installed one after another all keep running.
    DevExpress->OnGridViewBuilt = [self, previous = DevExpress->OnGridViewBuilt](QObject* view) {
        if (self)
            self->Wrap(view);
        if (previous)
            previous(view);
    };
    DevExpress->OnTreeViewBuilt = [self, previous = DevExpress->OnTreeViewBuilt](QObject* tree) {
        if (self)
            self->Wrap(tree);
        if (previous)
            previous(tree);
    };
}

std::unique_ptr<TWrapInfo> TTableViewColorWrapper::CreateWrapInfo(QObject* ATarget)
{
    return std::make_unique<TTableColorWrapInfo>(ATarget);
}

TWrapInfo* TTableViewColorWrapper::Wrap(QObject* ATarget)
{
    // Any earlier wrap is removed first, so a view whose table no longer has ColorField ends up
    // unwrapped.
    Unwrap(ATarget);
    da::TDADataSource* source = nullptr;
    if (auto* view = qobject_cast<TcxGridDBTableView*>(ATarget))
        source = view->DataSource();
    else if (auto* card = qobject_cast<TcxGridDBCardView*>(ATarget))
        source = card->DataSource();
    else if (auto* tree = qobject_cast<TcxDBTreeList*>(ATarget))
        source = tree->DataSource();
    da::TDADataTable* table = source ? source->DataTable() : nullptr;
    if (!table || table->CustomAttributes().Values(QStringLiteral("ColorField")).trimmed().isEmpty())
        return nullptr;
    // The base Wrap creates the info through CreateWrapInfo, which is overridden here, so the cast
    // to TTableColorWrapInfo holds.
    auto* info = static_cast<TTableColorWrapInfo*>(TControlWrapper::Wrap(ATarget));
    info->Configure(table);
    // Wrap relies on what Configure has just read, so the order of these two calls matters.
    info->Wrap();
    return info;
}
