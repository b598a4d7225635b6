/*
 * Decodes and encodes "GroupNum" values and paints each cell as part of a bracket. A wrap info
 * ties one table grid view to the group actions, a drop-down button and a cell painter. SetGroup
 * and AutoGroup both end in Assign, which writes every editable selected line with one group, one
 * size and rising positions. Wrap builds the actions and the painter, and UnWrap removes them
 * again, so wrapping the same view twice leaves a single set.
 */
#include "client/OzyClient_Classes/views/RecipeGroupWrapper.h"

#include "framework/App_Common/Action.h"
#include "framework/App_DAModel/CustomData.h"
#include "framework/App_DAView/views/GridDataViews.h"
#include "framework/App_DevExpress/views/BuildRoutines.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DAField.h"
#include "platform/rtl/SysUtils.h"
#include "platform/widgets/controls/Button.h"
#include "platform/widgets/layout/LayoutControl.h"
#include "platform/widgets/tableview/GridDataController.h"
#include "platform/widgets/tableview/GridTableView.h"

#include <QKeySequence>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionViewItem>
#include <algorithm>

TRecipeGroupWrapper* RecipeGroupWrapper = nullptr;

namespace {

constexpr int kStripWidth = 12;       // the bracket's strip at the cell's right edge
constexpr int kGroupActionCount = 22; // "自动分组", "不分组", "分组1" .. "分组20"
const QColor kBracketColor(Qt::blue);
const QColor kNumberColor(Qt::red);

enum class TLineKind { First, Middle, Last, Single };

// Worked values: 30101 decodes as G3 S1 P1, which is Single; 30301 is First; 30302 is Middle;
// 30303 is Last.
TLineKind KindOf(const TRecipeGroupCode& ACode)
{
    if (ACode.Position == 1)
        return ACode.Size == 1 ? TLineKind::Single : TLineKind::First;
    return ACode.Position == ACode.Size ? TLineKind::Last : TLineKind::Middle;
}

// The bracket opens to the right, towards the line's other columns: its spine runs near the
// strip's left side, its ends turn towards the right edge with a small rounded corner.
void PaintBracket(QPainter* APainter, const QRect& AStrip, TLineKind AKind)
{
    // Pixel centres, so straight strokes stay one pixel wide with anti-aliasing on.
    const qreal spine = AStrip.left() + 3.5;
    // The bracket's ends stop 1.5 pixels short of the strip's right edge.
    const qreal end = AStrip.right() - 1.5;
    const qreal top = AStrip.top();
    // QRect::bottom() is one pixel above the cell's lower edge, so adding 1 makes the spine touch
    // the next row's stroke and the bracket runs on across rows.
    const qreal bottom = AStrip.bottom() + 1.0;
    // The division is integer division, so for a 20-pixel cell the middle is top + 10.5, the
    // centre of a pixel row.
    const qreal middle = AStrip.top() + AStrip.height() / 2 + 0.5;
    const qreal turn = 3.0;
    QPainterPath path;
    switch (AKind) {
    case TLineKind::First:
        path.moveTo(end, middle);
        path.lineTo(spine + turn, middle);
        path.quadTo(spine, middle, spine, middle + turn);
        path.lineTo(spine, bottom);
        break;
    case TLineKind::Middle:
        path.moveTo(spine, top);
        path.lineTo(spine, bottom);
        break;
    case TLineKind::Last:
        path.moveTo(spine, top);
        path.lineTo(spine, middle - turn);
        path.quadTo(spine, middle, spine + turn, middle);
        path.lineTo(end, middle);
        break;
    case TLineKind::Single: {
        // Two strokes meeting at the middle: the upper and the lower end of a short bracket.
        const qreal upper = AStrip.top() + AStrip.height() / 4 + 0.5;
        const qreal lower = AStrip.top() + AStrip.height() * 3 / 4 - 0.5;
        path.moveTo(end, upper);
        path.lineTo(spine + turn, upper);
        path.quadTo(spine, upper, spine, upper + turn);
        path.lineTo(spine, middle);
        // Starts a second subpath at the same point, so each half is its own stroke.
        path.moveTo(spine, middle);
        path.lineTo(spine, lower - turn);
        path.quadTo(spine, lower, spine + turn, lower);
        path.lineTo(end, lower);
        break;
    }
    }
    QPen pen(kBracketColor);
    pen.setWidthF(1.0);
    pen.setCapStyle(Qt::FlatCap);
    APainter->setPen(pen);
    APainter->setBrush(Qt::NoBrush);
    APainter->drawPath(path);
}

// With no data, or when the attribute is missing or not a Boolean, the actions are made.
bool CreateGroupActionOf(TCustomData* AData)
{
    if (!AData)
        return true;
    return rtl::StrToBoolDef(AData->CustomAttributes().Values(QStringLiteral("CreateGroupAction")).trimmed(),
                             true);
}

} // namespace

TRecipeGroupCode DecodeRecipeGroup(int AGroupNum)
{
    // Worked example: 40302 gives Group 4, Size 3, Position 2; 990000 gives Group 99, Size 0,
    // Position 0.
    return {AGroupNum / 10000, (AGroupNum / 100) % 100, AGroupNum % 100};
}

int EncodeRecipeGroup(int AGroup, int ASize, int APosition)
{
    // Example: group 3, size 2, position 1 gives 30201. Group 0 or 99 gives 990000, whatever the
    // size and position.
    if (AGroup >= 1 && AGroup <= 98)
        return AGroup * 10000 + ASize * 100 + APosition;
    return RecipeNoGroup * 10000;
}

int RecipeGroupOfCaption(const QString& ACaption)
{
    // Characters, not bytes: "分组12" gives "12".
    bool ok = false;
    // mid(2, 3) takes at most three characters from the third one on; "不分组" leaves only "组", which
    // does not parse.
    const int group = ACaption.mid(2, 3).toInt(&ok);
    return ok ? group : RecipeNoGroup;
}

void PaintRecipeGroupCell(QPainter* APainter, const QRect& ARect, const QFont& AFont,
                          const rtl::Variant& AValue)
{
    APainter->save();
    APainter->fillRect(ARect, Qt::white);
    bool ok = false;
    // An empty, null or non-numeric value decodes as 0, which is group 0, and is left white.
    const int groupNum = rtl::VarIsEmptyOrNull(AValue) ? 0 : AValue.toInt(&ok);
    const TRecipeGroupCode code = DecodeRecipeGroup(ok ? groupNum : 0);
    // Group 99 lines, which are out of any group, show only the white fill like never-grouped
    // ones.
    if (code.Group <= 0 || code.Group >= RecipeNoGroup) {
        APainter->restore();
        return;
    }
    APainter->setRenderHint(QPainter::Antialiasing, true);
    APainter->setRenderHint(QPainter::TextAntialiasing, true);
    const TLineKind kind = KindOf(code);
    // On a cell narrower than 12 pixels the strip takes the whole width, and the number's
    // rectangle has zero width.
    const int stripWidth = std::min(kStripWidth, ARect.width());
    const QRect strip(ARect.right() - stripWidth + 1, ARect.top(), stripWidth, ARect.height());
    // Only the line that opens a group shows its number, so a group is labelled once.
    if (kind == TLineKind::First || kind == TLineKind::Single) {
        const QRect text(ARect.left(), ARect.top(), ARect.width() - stripWidth, ARect.height());
        APainter->setFont(AFont);
        APainter->setPen(kNumberColor);
        APainter->drawText(text, Qt::AlignCenter, QString::number(code.Group));
    }
    PaintBracket(APainter, strip, kind);
    APainter->restore();
}

// ---- TRecipeGroupWrapInfo

TRecipeGroupWrapInfo::~TRecipeGroupWrapInfo()
{
    // Inside the destructor this calls this class's UnWrap, so the painter, the actions and the
    // button go with the info.
    UnWrap();
}

QList<TAction*> TRecipeGroupWrapInfo::GroupActions() const
{
    QList<TAction*> actions;
    // QPointer skips actions that have already been deleted elsewhere.
    for (const QPointer<TAction>& action : m_actions)
        if (action)
            actions << action.data();
    return actions;
}

void TRecipeGroupWrapInfo::Wrap()
{
    TWrapInfo::Wrap();
    // A target that is not a table grid data view gets only the base wrap.
    m_view = qobject_cast<TTableGridDataView*>(Target());
    if (!m_view)
        return;
    m_view->DetachGridPopupMenu();
    if (CreateGroupActionOf(m_view->ViewData()))
        BuildGroupActions();
    InstallPainter();
}

void TRecipeGroupWrapInfo::UnWrap()
{
    // A view being freed takes its actions, button and painters with it.
    if (m_view && Target()) {
        // The painter is removed only while the grid's table view still exists and a painter was
        // installed.
        if (TcxGridDBTableView* table = m_view->TableView(); table && m_painter)
            table->CellDecorations().Remove(m_painter);
        delete m_buttonItem.data();
        delete m_button.data();
        for (const QPointer<TAction>& action : m_actions)
            delete action.data();
    }
    // The fields are reset even when the view is gone, so a later Wrap starts from nothing.
    m_painter = 0;
    m_painterColumn = -1;
    m_actions.clear();
    m_firstActionIndex = -1;
    TWrapInfo::UnWrap();
}

void TRecipeGroupWrapInfo::BuildGroupActions()
{
    TTableGridDataView* view = m_view.data();
    // The actions are appended, so the view's action count before adding is the index of "自动分组".
    m_firstActionIndex = view->ViewActions()->Count();
    // The update handler can outlive the view; the guard then turns into null and the action is
    // disabled.
    const QPointer<TTableGridDataView> guard(view);
    const TNotifyEvent update = [guard](QObject* Sender) {
        if (auto* action = qobject_cast<QAction*>(Sender))
            action->setEnabled(guard && guard->CanEdit());
    };
    const TNotifyEvent setGroup = [this](QObject* Sender) { SetGroup(Sender); };
    auto add = [&](const QString& caption, const TNotifyEvent& execute, const QKeySequence& key, int tag) {
        m_actions << view->BuildAction(caption, QString(), QString(), update, execute, key, tag);
    };
    add(
        QStringLiteral("自动分组"), [this](QObject* Sender) { AutoGroup(Sender); }, QKeySequence(Qt::Key_F12),
        BTN_SHOWCAPTION);
    add(QStringLiteral("不分组"), setGroup, QKeySequence(Qt::CTRL | Qt::Key_0), BTN_SHOWCAPTION);
    for (int group = 1; group <= 20; ++group) {
        // Key_1 to Key_9 follow Key_0 in order, so group 5 gets Ctrl+5; groups 10 to 20 have no
        // shortcut.
        const QKeySequence key =
            group <= 9 ? QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + group)) : QKeySequence();
        add(QStringLiteral("分组%1").arg(group), setGroup, key, BTN_NOTOOLBAR);
    }
    Q_ASSERT(m_actions.size() == kGroupActionCount);

    // The drop-down lists GroupActions() in order, in a new item of the view's action group.
    m_buttonItem = view->ActionGroup()->CreateItem();
    m_button = BuildLayoutDropDownButton(m_buttonItem, GroupActions());
}

void TRecipeGroupWrapInfo::InstallPainter()
{
    TTableGridDataView* view = m_view.data();
    TcxGridDBTableView* table = view->TableView();
    TCustomData* data = view->ViewData();
    // No painter is installed unless the grid shows a "GroupNum" column and the table has that
    // field.
    if (!table || !data || !table->GetColumnByFieldName(RecipeGroupField))
        return;
    const da::TDAField* field = data->Table()->FindField(RecipeGroupField);
    if (!field)
        return;
    // The model column of a field is its index.
    m_painterColumn = field->Index();
    m_painter = table->CellDecorations().AddPainter(
        m_painterColumn,
        [](QPainter* painter, const QStyleOptionViewItem& option, const TcxCellContext& cell) {
            // EditRole supplies the stored integer, not its display text.
            PaintRecipeGroupCell(painter, option.rect, option.font, cell.Index.data(Qt::EditRole));
            return true;
        });
}

void TRecipeGroupWrapInfo::SetGroup(QObject* Sender)
{
    auto* action = qobject_cast<QAction*>(Sender);
    if (!action)
        return;
    // Example: "分组7" assigns group 7; "不分组" gives 99, so every line gets 990000.
    Assign(RecipeGroupOfCaption(action->text()));
}

void TRecipeGroupWrapInfo::AutoGroup(QObject*)
{
    TTableGridDataView* view = m_view.data();
    TCustomData* data = view ? view->ViewData() : nullptr;
    TcxGridDBDataController* controller = view ? view->DataController() : nullptr;
    if (!data || !controller)
        return;
    da::TDADataTable* table = data->Table();
    const da::TDAField* field = table->FieldByName(RecipeGroupField);
    const int column = field->Index();
    auto groupAt = [&](int position) {
        const rtl::Variant value = table->ViewValue(position, column);
        return rtl::VarIsEmptyOrNull(value) ? 0 : DecodeRecipeGroup(rtl::VarToInt(value)).Group;
    };
    // Example: lines with G 1, 2, 99 and 0 give a highest group of 2, and the two G 99 lines are
    // then grouped as 3. When the highest group is 98, the next is 99, which EncodeRecipeGroup
    // writes as 990000.
    m_highestGroup = 0;
    for (int position = 0; position < table->ViewCount(); ++position) {
        const int group = groupAt(position);
        if (group < RecipeNoGroup)
            m_highestGroup = std::max(m_highestGroup, group);
    }
    controller->ClearSelection();
    // The focus moves to each matching line in turn, so the last one selected ends up focused. If
    // no line has G 99, the selection is empty and Assign writes nothing.
    for (int position = 0; position < table->ViewCount(); ++position) {
        if (groupAt(position) != RecipeNoGroup)
            continue;
        controller->SetFocusedRecordIndex(position);
        controller->SelectRecord(position);
    }
    Assign(m_highestGroup + 1);
}

void TRecipeGroupWrapInfo::Assign(int AGroup)
{
    TTableGridDataView* view = m_view.data();
    TCustomData* data = view ? view->ViewData() : nullptr;
    if (!data)
        return;
    // Only lines that will be written count, so the group's size matches its positions.
    int size = 0;
    // This counts before any write. Example: three editable selected lines with group 4 receive
    // 40301, 40302 and 40303.
    view->ForEachSelected([&](QObject*) {
        if (view->CanEdit())
            ++size;
    });
    m_currentGroup = AGroup;
    m_currentSize = size;
    m_nextPosition = 1;

    da::TDADataTable* table = data->Table();
    // Automatic sorting is turned off so a saved line is not re-sorted while the selection is
    // walked; the old setting comes back on both exits.
    const bool autoSort = table->AutoSort();
    table->SetAutoSort(false);
    try {
        view->ForEachSelected([&](QObject*) {
            if (!view->CanEdit())
                return;
            // The data's own edit: the view's DataEdit would reset the selection being walked
            // and open a cell editor.
            data->Edit();
            data->SetAsInteger(RecipeGroupField,
                               EncodeRecipeGroup(m_currentGroup, m_currentSize, m_nextPosition));
            view->DataSave();
            ++m_nextPosition;
        });
    } catch (...) {
        // The refused line goes back to its stored value; the lines saved before it stay.
        if (table->State() == da::TDatasetState::dsEdit)
            table->Cancel();
        table->SetAutoSort(autoSort);
        throw;
    }
    table->SetAutoSort(autoSort);
}

// ---- TRecipeGroupWrapper

TRecipeGroupWrapInfo* TRecipeGroupWrapper::WrapView(TTableGridDataView* AView)
{
    if (!AView)
        return nullptr;
    // The base Wrap makes its info through CreateWrapInfo, so the object is always a
    // TRecipeGroupWrapInfo.
    auto* info = static_cast<TRecipeGroupWrapInfo*>(Wrap(AView));
    info->Wrap();
    return info;
}

std::unique_ptr<TWrapInfo> TRecipeGroupWrapper::CreateWrapInfo(QObject* ATarget)
{
    return std::make_unique<TRecipeGroupWrapInfo>(ATarget);
}
