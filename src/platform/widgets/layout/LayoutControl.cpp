/*
 * Arranges child widgets in a tree of layout items owned by a TdxLayoutControl: a root group holds
 * captioned control items, splitter handles and nested groups, and each group shows its children
 * through its frame widget's box layout. Setters on an item call Changed, which relayouts the
 * parent group, or reapplies the look-and-feel when the item is the root. Relayout rebuilds a
 * group's box layout from scratch, sorting children by their main-axis alignment. BeginUpdate and
 * EndUpdate defer those rebuilds until the outermost EndUpdate. Unless auto-sized, the control
 * places the root frame itself in PlaceRoot and adds scroll bars when the frame's minimum size
 * does not fit.
 */
#include "platform/widgets/layout/LayoutControl.h"

#include "platform/widgets/layout/LayoutControlFrames.h"
#include "platform/widgets/layout/LayoutWrap.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

// ---- look-and-feel ------------------------------------------------------------------------

TdxLayoutLookAndFeel::TdxLayoutLookAndFeel(QObject* owner, const QString& name) : QObject(owner)
{
    setObjectName(name);
}

namespace {
template <typename T> bool Assign(T& field, const T& value)
{
    // Returns whether the field changed, so each setter emits Changed only on a real change;
    // setting the same value twice emits nothing.
    if (field == value)
        return false;
    field = value;
    return true;
}
} // namespace

void TdxLayoutLookAndFeel::SetRootOffset(int v)
{
    if (Assign(m_rootOffset, v))
        Q_EMIT Changed();
}

void TdxLayoutLookAndFeel::SetGroupOffset(int v)
{
    if (Assign(m_groupOffset, v))
        Q_EMIT Changed();
}

void TdxLayoutLookAndFeel::SetItemSpacing(int v)
{
    if (Assign(m_itemSpacing, v))
        Q_EMIT Changed();
}

void TdxLayoutLookAndFeel::SetCaptionSpacing(int v)
{
    if (Assign(m_captionSpacing, v))
        Q_EMIT Changed();
}

void TdxLayoutLookAndFeel::SetGroupCaptionFont(const QString& family, bool bold, int pointSize)
{
    // Bitwise | rather than || so all three assignments run even when an earlier one already
    // reports a change.
    const bool changed = Assign(m_captionFontName, family) | Assign(m_captionBold, bold) |
                         Assign(m_captionFontSize, pointSize);
    if (changed)
        Q_EMIT Changed();
}

QFont TdxLayoutLookAndFeel::GroupCaptionFont(const QFont& base) const
{
    QFont font = base;
    // An empty family name keeps the base font's family; a size of zero or less keeps the base
    // size, but boldness is always taken from the setting.
    if (!m_captionFontName.isEmpty()) {
        // A family the system lacks (Tahoma on Linux) falls back through fontconfig; Chinese
        // captions keep a CJK face as a further fallback.
        font.setFamilies({m_captionFontName, base.family()});
    }
    if (m_captionFontSize > 0)
        font.setPointSize(m_captionFontSize);
    font.setBold(m_captionBold);
    return font;
}

void TdxLayoutLookAndFeel::SetGroupBorders(bool v)
{
    if (Assign(m_groupBorders, v))
        Q_EMIT Changed();
}

void TdxLayoutLookAndFeel::SetStyle(TdxLayoutLookStyle v)
{
    if (Assign(m_style, v))
        Q_EMIT Changed();
}

// ---- common item ----------------------------------------------------------------------------

TdxCustomLayoutItem::TdxCustomLayoutItem(TdxLayoutControl* container)
    : QObject(container), m_container(container)
{
}

TdxCustomLayoutItem::~TdxCustomLayoutItem() = default;

void TdxCustomLayoutItem::SetParent(TdxLayoutGroup* group, int index)
{
    // Only guards against an item becoming its own parent. The item always leaves its old group
    // first, so it is never listed in two groups.
    if (group == this)
        return;
    if (m_parent)
        m_parent->Remove(this);
    // With no new group the item is left parentless, and ApplyVisible hides its widgets because
    // they now have no place in any layout.
    if (group)
        group->Insert(this, index);
    else
        ApplyVisible();
}

int TdxCustomLayoutItem::Index() const
{
    // -1 for an item outside any group, including the root.
    return m_parent ? m_parent->IndexOf(this) : -1;
}

void TdxCustomLayoutItem::SetCaption(const QString& caption)
{
    // Only stores the text; subclasses apply it to their widgets and decide whether a relayout is
    // needed.
    m_caption = caption;
}

void TdxCustomLayoutItem::SetVisible(bool visible)
{
    if (m_visible == visible)
        return;
    m_visible = visible;
    ApplyVisible();
    Changed();
}

bool TdxCustomLayoutItem::ActuallyVisible() const
{
    // Visible only if every ancestor is visible and the chain ends at the container's root. A
    // detached subtree is never actually visible, whatever its own flags say.
    if (!m_visible)
        return false;
    if (m_parent)
        return m_parent->ActuallyVisible();
    return m_container && m_container->Items() == this;
}

void TdxCustomLayoutItem::SetAlignHorz(TdxLayoutAlignHorz v)
{
    if (Assign(m_alignHorz, v))
        Changed();
}

void TdxCustomLayoutItem::SetAlignVert(TdxLayoutAlignVert v)
{
    if (Assign(m_alignVert, v))
        Changed();
}

void TdxCustomLayoutItem::Changed()
{
    // A change inside a group rebuilds that group's layout; a change to the root reapplies the
    // whole look-and-feel, which also re-places the root frame.
    if (m_parent)
        m_parent->Relayout();
    else if (m_container && m_container->Items() == this)
        m_container->ApplyLookAndFeel();
}

// ---- item -------------------------------------------------------------------------------------

TdxLayoutItem::TdxLayoutItem(TdxLayoutControl* container) : TdxCustomLayoutItem(container)
{
    // Created without a parent: the item owns this layout until a group's content layout adopts it
    // through AddToLayout.
    m_itemLayout = new QBoxLayout(QBoxLayout::LeftToRight);
    m_itemLayout->setContentsMargins(0, 0, 0, 0);
}

TdxLayoutItem::~TdxLayoutItem()
{
    // While the container is being torn down, layout work and widget deletion are skipped. Qt
    // deletes the widgets with their parents, and deleting them here as well would free them
    // twice.
    const bool destroying = !m_container || m_container->m_destroying;
    if (m_parent)
        m_parent->Remove(this);
    // Drops the control-to-item entry so FindItem cannot return this dying item.
    if (m_control && m_container)
        m_container->UnregisterControl(m_control);
    if (!destroying) {
        // Outside teardown the label is deleted here so it does not linger in the group's frame
        // after the item is gone.
        delete m_label;
        // Outside a group the item layout is ours; inside one its group's layout owns it.
        if (m_itemLayout && !m_itemLayout->parent())
            delete m_itemLayout;
    } else if (m_itemLayout && !m_itemLayout->parent()) {
        delete m_itemLayout;
    }
}

void TdxLayoutItem::SetControl(QWidget* control)
{
    if (m_control == control)
        return;
    if (m_control) {
        // Drops only the connection made below for the old control, so its later destruction no
        // longer touches this item's registration.
        disconnect(m_control, &QObject::destroyed, this, nullptr);
        m_container->UnregisterControl(m_control);
        m_itemLayout->removeWidget(m_control);
        // The replaced control stays alive but hidden; the item does not delete it.
        m_control->hide();
    }
    m_control = control;
    if (control) {
        // A control belongs to one item at most. The previous item is emptied first, and that
        // unregisters the control, so the registration must come after this call.
        if (TdxLayoutItem* previous = m_container->FindItem(control); previous && previous != this)
            previous->SetControl(nullptr);
        m_container->RegisterControl(control, this);
        // If the control is destroyed elsewhere, the container's lookup entry goes with it.
        connect(control, &QObject::destroyed, this, [this](QObject* o) {
            if (m_container)
                m_container->UnregisterControl(static_cast<QWidget*>(o));
        });
        if (m_label)
            m_label->setBuddy(control);
    }
    RebuildItemLayout();
    // ApplyVisible shows the new control only when the item is visible and placed in a group.
    ApplyVisible();
    Changed();
}

void TdxLayoutItem::SetCaption(const QString& caption)
{
    // Returns early only when nothing would change. A first non-empty caption still gets through,
    // because the label has to be created.
    if (m_caption == caption && (m_label || caption.isEmpty()))
        return;
    TdxCustomLayoutItem::SetCaption(caption);
    if (!m_label && !caption.isEmpty()) {
        // The label is created lazily and parented to the group's frame when the item already has
        // a group. CreateItem inserts before setting the caption for this reason.
        m_label = new QLabel(m_parent ? m_parent->Widget() : nullptr);
        m_label->setTextFormat(Qt::PlainText);
        // The control takes any room beyond the caption; a stretch factor would make
        // the whole item expanding and defeat its alignment.
        m_label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // Setting the buddy even when the control is null is harmless; SetControl updates the
        // buddy later.
        m_label->setBuddy(m_control);
        RebuildItemLayout();
    }
    // Clearing the caption keeps the label; CaptionShown then reports false and ApplyVisible hides
    // it.
    if (m_label)
        m_label->setText(caption);
    ApplyVisible();
    Changed();
}

void TdxLayoutItem::SetShowCaption(bool v)
{
    if (Assign(m_showCaption, v)) {
        ApplyVisible();
        Changed();
    }
}

void TdxLayoutItem::SetCaptionLayout(TdxCaptionLayout v)
{
    if (Assign(m_captionLayout, v)) {
        RebuildItemLayout();
        Changed();
    }
}

void TdxLayoutItem::SetCaptionAlignVert(TdxLayoutAlignVert v)
{
    if (Assign(m_captionAlignVert, v)) {
        RebuildItemLayout();
        Changed();
    }
}

bool TdxLayoutItem::CaptionShown() const
{
    return m_label && m_showCaption && !m_caption.isEmpty();
}

void TdxLayoutItem::RebuildItemLayout()
{
    // Removing the entries deletes only the QLayoutItem wrappers; the label and control widgets
    // survive and are re-added below.
    while (QLayoutItem* li = m_itemLayout->takeAt(0))
        delete li; // only widget wrappers: the widgets stay
    const bool top = m_captionLayout == clTop;
    m_itemLayout->setDirection(top ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    if (m_label) {
        // Only the cross-axis flag: an alignment on the main axis would let the caption's
        // cell take the room its control should get.
        Qt::Alignment captionAlign = Qt::AlignLeft;
        // With the caption on top the cross axis is horizontal, so the caption is pinned left.
        // Beside the control the cross axis is vertical, and the caption follows
        // m_captionAlignVert, for example avBottom gives Qt::AlignBottom.
        if (!top) {
            captionAlign = m_captionAlignVert == avTop      ? Qt::AlignTop
                           : m_captionAlignVert == avBottom ? Qt::AlignBottom
                                                            : Qt::AlignVCenter;
        }
        // Stretch 0 for the label and default stretch for the control, so the control takes any
        // extra room along the item's axis.
        m_itemLayout->addWidget(m_label, 0, captionAlign);
        m_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    if (m_control)
        m_itemLayout->addWidget(m_control);
}

void TdxLayoutItem::AddToLayout(QBoxLayout* layout, int stretch, Qt::Alignment alignment)
{
    // Adding the layout makes the group's layout its parent; the destructors check parent() to
    // tell who must delete it.
    layout->addLayout(m_itemLayout, stretch);
    layout->setAlignment(m_itemLayout, alignment);
}

void TdxLayoutItem::TakeFromLayout(QBoxLayout* layout)
{
    const int index = layout->indexOf(m_itemLayout);
    // Taken out but not deleted: the item layout keeps its widgets and is reused on the next
    // AddToLayout.
    if (index >= 0)
        layout->takeAt(index);
}

void TdxLayoutItem::ApplyVisible()
{
    // Uses only the item's own flag and whether it has a group. Hidden ancestors hide these
    // widgets through their frame widgets.
    const bool shown = m_visible && m_parent;
    if (m_label)
        m_label->setVisible(shown && CaptionShown());
    if (m_control)
        m_control->setVisible(shown);
}

void TdxLayoutItem::ApplyLookAndFeel()
{
    // The caption spacing is the gap between the label and the control inside one item.
    m_itemLayout->setSpacing(m_container->Look()->CaptionSpacing());
}

// ---- splitter ---------------------------------------------------------------------------------

TdxLayoutSplitterItem::TdxLayoutSplitterItem(TdxLayoutControl* container) : TdxCustomLayoutItem(container) {}

TdxLayoutSplitterItem::~TdxLayoutSplitterItem()
{
    // Like the other items, the handle widget is left to Qt during container teardown.
    const bool destroying = !m_container || m_container->m_destroying;
    if (m_parent)
        m_parent->Remove(this);
    if (!destroying)
        delete m_handle;
}

void TdxLayoutSplitterItem::AddToLayout(QBoxLayout* layout, int, Qt::Alignment)
{
    // The handle lies across the group's main axis: a horizontal group gets a handle for dragging
    // widths, a vertical one for heights.
    const Qt::Orientation orientation =
        m_parent->LayoutDirection() == ldHorizontal ? Qt::Horizontal : Qt::Vertical;
    auto* handle = static_cast<TdxLayoutSplitterHandle*>(m_handle.data());
    // The handle is created on the first layout and then reused; each Relayout only updates its
    // orientation and target.
    if (!handle) {
        handle = new TdxLayoutSplitterHandle(orientation, m_parent->Widget());
        m_handle = handle;
    }
    handle->SetOrientation(orientation);
    // The neighbour before the splitter is what a drag sizes.
    handle->SetTarget(nullptr);
    // Scans backwards for the nearest visible sibling. For children [A hidden, B, splitter] the
    // target is B. A visible splitter right before this one leaves the target null, because
    // neither cast applies and the loop still stops there.
    for (int i = Index() - 1; i >= 0; --i) {
        TdxCustomLayoutItem* before = m_parent->Items(i);
        if (!before->Visible())
            continue;
        if (before->IsGroup())
            handle->SetTarget(static_cast<TdxLayoutGroup*>(before)->Widget());
        else if (auto* item = qobject_cast<TdxLayoutItem*>(before))
            handle->SetTarget(item->Control());
        break;
    }
    // Stretch and alignment are ignored: the handle always takes its own size at its place.
    layout->addWidget(handle);
}

void TdxLayoutSplitterItem::TakeFromLayout(QBoxLayout* layout)
{
    if (m_handle)
        layout->removeWidget(m_handle);
}

void TdxLayoutSplitterItem::ApplyVisible()
{
    if (m_handle)
        m_handle->setVisible(m_visible && m_parent);
}

// ---- group ------------------------------------------------------------------------------------

TdxLayoutGroup::TdxLayoutGroup(TdxLayoutControl* container) : TdxCustomLayoutItem(container)
{
    // The frame starts hidden and parented to the control; Insert reparents it into the parent
    // group's frame, and ApplyVisible shows it.
    m_frame = new TdxLayoutGroupFrame(container);
    m_frame->hide();
}

TdxLayoutGroup::~TdxLayoutGroup()
{
    const bool destroying = !m_container || m_container->m_destroying;
    // Children go with their group.
    const QList<TdxCustomLayoutItem*> children = m_children;
    for (TdxCustomLayoutItem* child : children)
        delete child;
    if (m_parent)
        m_parent->Remove(this);
    if (!destroying)
        delete m_frame;
}

QWidget* TdxLayoutGroup::Widget() const
{
    return m_frame;
}

void TdxLayoutGroup::SetLayoutDirection(TdxLayoutDirection v)
{
    if (Assign(m_direction, v)) {
        // The content layout's direction follows the group. Relayout then reassigns main- and
        // cross-axis alignments, because the horizontal and vertical settings swap roles.
        m_frame->Content()->setDirection(v == ldHorizontal ? QBoxLayout::LeftToRight
                                                           : QBoxLayout::TopToBottom);
        Relayout();
        Changed();
    }
}

void TdxLayoutGroup::SetShowBorder(bool v)
{
    if (Assign(m_showBorder, v)) {
        ApplyFrame();
        Changed();
    }
}

void TdxLayoutGroup::SetShowCaption(bool v)
{
    if (Assign(m_showCaption, v)) {
        ApplyFrame();
        Changed();
    }
}

void TdxLayoutGroup::SetCaption(const QString& caption)
{
    // The group's caption lives in its frame, so ApplyFrame is enough; no relayout of the parent
    // is requested.
    if (m_caption == caption)
        return;
    TdxCustomLayoutItem::SetCaption(caption);
    ApplyFrame();
}

int TdxLayoutGroup::IndexOf(const TdxCustomLayoutItem* item) const
{
    return int(m_children.indexOf(const_cast<TdxCustomLayoutItem*>(item)));
}

TdxLayoutItem* TdxLayoutGroup::CreateItem(QWidget* control, const QString& caption)
{
    auto* item = new TdxLayoutItem(m_container);
    // Applied before insertion so the caption spacing is already set when the group lays the item
    // out.
    item->ApplyLookAndFeel();
    Insert(item, -1);
    // The caption is set after Insert so the lazily created label gets this group's frame as its
    // parent.
    if (!caption.isEmpty())
        item->SetCaption(caption);
    if (control)
        item->SetControl(control);
    return item;
}

TdxLayoutGroup* TdxLayoutGroup::CreateGroup(const QString& caption)
{
    auto* group = new TdxLayoutGroup(m_container);
    // Set directly and applied with ApplyFrame before insertion, so the frame already has its look
    // when the parent relayouts.
    group->m_caption = caption;
    group->ApplyFrame();
    Insert(group, -1);
    return group;
}

TdxLayoutSplitterItem* TdxLayoutGroup::CreateSplitter()
{
    auto* splitter = new TdxLayoutSplitterItem(m_container);
    Insert(splitter, -1);
    return splitter;
}

void TdxLayoutGroup::Insert(TdxCustomLayoutItem* item, int index)
{
    // Any out-of-range index appends: with three children, both -1 and 7 insert at position 3.
    if (index < 0 || index > m_children.size())
        index = int(m_children.size());
    m_children.insert(index, item);
    // Does not remove the item from a previous group; SetParent does that before calling here.
    item->m_parent = this;
    if (item->IsGroup()) {
        auto* frame = static_cast<TdxLayoutGroup*>(item)->m_frame.data();
        // A nested group's frame becomes a child widget of this frame, so hiding or deleting this
        // frame also covers the nested frames.
        frame->setParent(m_frame);
    }
    Relayout();
}

void TdxLayoutGroup::Remove(TdxCustomLayoutItem* item)
{
    m_children.removeAll(item);
    item->m_parent = nullptr;
    // During container teardown only the bookkeeping is updated; layouts and widgets are about to
    // go anyway.
    if (m_container && m_container->m_destroying)
        return;
    // Takes the item out before the relayout, so the layout no longer holds its layout or widget
    // and can be rebuilt without it.
    if (m_frame)
        item->TakeFromLayout(m_frame->Content());
    item->ApplyVisible();
    Relayout();
}

void TdxLayoutGroup::AddToLayout(QBoxLayout* layout, int stretch, Qt::Alignment alignment)
{
    // A group takes part through its frame widget, which carries the stretch and cross-axis
    // alignment.
    layout->addWidget(m_frame, stretch, alignment);
}

void TdxLayoutGroup::TakeFromLayout(QBoxLayout* layout)
{
    layout->removeWidget(m_frame);
}

void TdxLayoutGroup::ApplyVisible()
{
    // The root has no parent but is still shown; any other group needs a parent to appear.
    const bool isRoot = m_container && m_container->Items() == this;
    m_frame->setVisible(m_visible && (m_parent || isRoot));
}

void TdxLayoutGroup::ApplyLookAndFeel()
{
    ApplyFrame();
}

void TdxLayoutGroup::ApplyFrame()
{
    if (!m_frame || !m_container)
        return;
    const TdxLayoutLookAndFeel* look = m_container->Look();
    const bool isRoot = m_container->Items() == this;
    // A border needs the group's own flag and the look's permission, and the root never gets one.
    // Without a border, the caption is not shown either.
    const bool border = m_showBorder && look->GroupBorders() && !isRoot;
    const QString caption = border && m_showCaption ? m_caption : QString();
    // Example: a bordered nested group uses GroupOffset, a borderless nested group gets 0, and the
    // root always uses RootOffset.
    const int offset = isRoot ? look->RootOffset() : border ? look->GroupOffset() : 0;
    m_frame->SetLook(border, caption, look->GroupCaptionFont(m_container->font()), offset,
                     look->ItemSpacing(), look->Style() == lsWeb);
}

namespace {

enum class Place { Start, Center, Client, End };

// The main axis is the group's direction: in a horizontal group only the horizontal alignment
// decides the bucket, and in a vertical group only the vertical one. Values not matched here, such
// as ahLeft or avTop, fall to Start.
Place MainAxisPlace(const TdxCustomLayoutItem* item, TdxLayoutDirection direction)
{
    if (direction == ldHorizontal) {
        switch (item->AlignHorz()) {
        case ahCenter:
            return Place::Center;
        case ahClient:
            return Place::Client;
        case ahRight:
            return Place::End;
        default:
            return Place::Start;
        }
    }
    switch (item->AlignVert()) {
    case avCenter:
        return Place::Center;
    case avClient:
        return Place::Client;
    case avBottom:
        return Place::End;
    default:
        return Place::Start;
    }
}

// Uses the other alignment of the pair. Client or any unmatched value returns no flag, so the box
// layout stretches the child across the cross axis.
Qt::Alignment CrossAxisAlignment(const TdxCustomLayoutItem* item, TdxLayoutDirection direction)
{
    if (direction == ldHorizontal) {
        switch (item->AlignVert()) {
        case avTop:
            return Qt::AlignTop;
        case avCenter:
            return Qt::AlignVCenter;
        case avBottom:
            return Qt::AlignBottom;
        default:
            return {};
        }
    }
    switch (item->AlignHorz()) {
    case ahLeft:
        return Qt::AlignLeft;
    case ahCenter:
        return Qt::AlignHCenter;
    case ahRight:
        return Qt::AlignRight;
    default:
        return {};
    }
}

} // namespace

void TdxLayoutGroup::Relayout()
{
    if (!m_container || m_container->m_destroying || !m_frame)
        return;
    // Inside BeginUpdate/EndUpdate the rebuild is only queued; EndUpdate runs it once.
    if (m_container->IsUpdating()) {
        m_container->RequestRelayout(this);
        return;
    }
    QBoxLayout* content = m_frame->Content();
    while (content->count() > 0) {
        QLayoutItem* li = content->takeAt(0);
        // Only wrappers and spacers are deleted. A sublayout entry is an item's own layout, which
        // must survive because AddToLayout re-adds it below.
        if (!li->layout())
            delete li; // widget wrappers and spacers; item layouts belong to their items
    }

    QList<TdxCustomLayoutItem*> start, center, client, end;
    for (TdxCustomLayoutItem* child : m_children) {
        switch (MainAxisPlace(child, m_direction)) {
        case Place::Start:
            start.append(child);
            break;
        case Place::Center:
            center.append(child);
            break;
        case Place::Client:
            client.append(child);
            break;
        case Place::End:
            end.append(child);
            break;
        }
    }
    auto add = [&](const QList<TdxCustomLayoutItem*>& items, int stretch) {
        for (TdxCustomLayoutItem* child : items) {
            child->AddToLayout(content, stretch, CrossAxisAlignment(child, m_direction));
            child->ApplyVisible();
        }
    };
    add(start, 0);
    // The stretches give the spare room. Example: start [A], center [B], end [C] with no client
    // yields A, stretch, B, stretch, C, so B sits centred and C at the far end. With only A and C,
    // there is one stretch between them.
    if (client.isEmpty())
        content->addStretch(1);
    add(center, 0);
    // Client children share the spare room through stretch 1. When any exist, no stretch is added,
    // and centred items just sit between start and client.
    add(client, 1);
    if (client.isEmpty() && !center.isEmpty())
        content->addStretch(1);
    add(end, 0);

    // Left captions of a vertical group share one width so the controls line up.
    int captionWidth = 0;
    QList<QLabel*> labels;
    for (TdxCustomLayoutItem* child : m_children) {
        auto* item = qobject_cast<TdxLayoutItem*>(child);
        if (!item || !item->m_label)
            continue;
        // Reset first so a caption that got shorter can shrink; otherwise the previous shared
        // width would stay as a floor.
        item->m_label->setMinimumWidth(0);
        if (m_direction == ldVertical && item->CaptionLayout() == clLeft && item->CaptionShown()) {
            labels.append(item->m_label);
            // Example: left captions 40 and 70 px wide both get a minimum of 70, so their controls
            // start at the same x. Top captions and horizontal groups are left unaligned.
            captionWidth = std::max(captionWidth, item->m_label->sizeHint().width());
        }
    }
    for (QLabel* label : labels)
        label->setMinimumWidth(captionWidth);
}

// ---- control ----------------------------------------------------------------------------------

TdxLayoutControl::TdxLayoutControl(QWidget* parent) : QWidget(parent)
{
    m_defaultLook = new TdxLayoutLookAndFeel(this, QStringLiteral("default"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    // Keeps the newly focused descendant visible by scrolling; auto-sized controls show all their
    // content and skip this.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && !m_autoSize && isAncestorOf(now))
            ScrollIntoView(now);
    });
    m_root = new TdxLayoutGroup(this);
    m_root->m_showBorder = false;
    // The root frame is a direct child but is not put in m_layout; PlaceRoot positions it by hand
    // unless auto-size is on.
    m_root->m_frame->setParent(this);
    m_root->ApplyFrame();
    m_root->ApplyVisible();
}

TdxLayoutControl::~TdxLayoutControl()
{
    // Set first so every item destructor and Remove below skips relayouts and widget deletion.
    m_destroying = true;
    delete m_root;
    m_root = nullptr;
    // Deletes the items still parented to the control but not reached from the root, such as items
    // detached with SetParent(nullptr).
    for (auto* item : findChildren<TdxCustomLayoutItem*>(Qt::FindDirectChildrenOnly))
        delete item;
}

TdxLayoutItem* TdxLayoutControl::CreateItem(QWidget* control, const QString& caption, TdxLayoutGroup* parent)
{
    // A null parent means the root group.
    return (parent ? parent : m_root)->CreateItem(control, caption);
}

TdxLayoutGroup* TdxLayoutControl::CreateGroup(const QString& caption, TdxLayoutGroup* parent)
{
    return (parent ? parent : m_root)->CreateGroup(caption);
}

void TdxLayoutControl::BeginUpdate()
{
    ++m_updateCount;
}

void TdxLayoutControl::EndUpdate()
{
    // An EndUpdate without a matching BeginUpdate is ignored; only the outermost EndUpdate flushes
    // the queue.
    if (m_updateCount == 0 || --m_updateCount > 0)
        return;
    // The queue is copied and cleared before running, so relayouts triggered during the loop start
    // a new queue instead of changing the one being walked.
    const auto pending = m_pendingGroups;
    m_pendingGroups.clear();
    for (const auto& group : pending)
        if (group)
            group->Relayout();
}

void TdxLayoutControl::RequestRelayout(TdxLayoutGroup* group)
{
    // Each group is queued once, however often it changed during the update.
    if (!m_pendingGroups.contains(group))
        m_pendingGroups.append(group);
}

void TdxLayoutControl::SetLookAndFeel(TdxLayoutLookAndFeel* lookAndFeel)
{
    if (m_lookAndFeel == lookAndFeel)
        return;
    // The old look-and-feel is disconnected so its later changes no longer reach this control.
    if (m_lookAndFeel)
        disconnect(m_lookAndFeel, nullptr, this, nullptr);
    m_lookAndFeel = lookAndFeel;
    if (lookAndFeel)
        connect(lookAndFeel, &TdxLayoutLookAndFeel::Changed, this, &TdxLayoutControl::ApplyLookAndFeel);
    ApplyLookAndFeel();
}

void TdxLayoutControl::SetAutoSize(bool v)
{
    if (m_autoSize == v)
        return;
    m_autoSize = v;
    // Auto-sized, the content sets the control's size and never scrolls.
    QWidget* frame = m_root->m_frame;
    if (v) {
        // Auto-sized, the control grows to its content, so scroll offsets are dropped and the
        // frame sits at the origin inside m_layout.
        for (QScrollBar* bar : {m_hbar, m_vbar})
            if (bar)
                bar->hide();
        frame->move(0, 0);
        m_layout->addWidget(frame);
    } else {
        // The frame leaves the layout so PlaceRoot can size and scroll it freely.
        m_layout->removeWidget(frame);
    }
    // Runs before the size constraint changes so that, in auto-size, the root's alignment inside
    // m_layout is already set.
    ApplyLookAndFeel();
    m_layout->setSizeConstraint(v ? QLayout::SetFixedSize : QLayout::SetDefaultConstraint);
    if (!v) {
        // Fixed size leaves min = max behind; give the size back to the parent's layout.
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        // Back in manual mode the frame needs an explicit geometry, because no layout places it
        // any more.
        PlaceRoot();
    }
}

QSize TdxLayoutControl::sizeHint() const
{
    // Outside auto-size the frame is not in m_layout, so the layout's hint would ignore it; the
    // frame's own hint is used instead.
    return m_autoSize ? QWidget::sizeHint() : m_root->m_frame->sizeHint();
}

bool TdxLayoutControl::event(QEvent* event)
{
    const bool result = QWidget::event(event);
    // The root frame's wanted size changed (its content did).
    if (event->type() == QEvent::LayoutRequest)
        PlaceRoot();
    return result;
}

void TdxLayoutControl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    PlaceRoot();
}

void TdxLayoutControl::wheelEvent(QWheelEvent* event)
{
    QScrollBar* bar = m_vbar && m_vbar->isVisible()   ? m_vbar
                      : m_hbar && m_hbar->isVisible() ? m_hbar
                                                      : nullptr;
    if (!bar || m_autoSize) {
        QWidget::wheelEvent(event);
        return;
    }
    // Forwards the wheel to the visible bar, preferring the vertical one, so scrolling anywhere
    // over the content moves it.
    QCoreApplication::sendEvent(bar, event);
}

QScrollBar* TdxLayoutControl::ScrollBar(Qt::Orientation orientation)
{
    // A reference into the member, so a bar created here is kept for later calls.
    QScrollBar*& bar = orientation == Qt::Vertical ? m_vbar : m_hbar;
    if (!bar) {
        bar = new QScrollBar(orientation, this);
        bar->setFocusPolicy(Qt::NoFocus);
        bar->setSingleStep(20);
        bar->hide();
        // Moving the bar re-places the root frame at the new offset.
        connect(bar, &QScrollBar::valueChanged, this, &TdxLayoutControl::PlaceRoot);
    }
    return bar;
}

namespace {

// Size and place of the root frame on one axis: filling (client or parent-managed root) or
// at its wanted size by its alignment; never below its minimum.
void PlaceOnAxis(int area, int minimum, int hint, Qt::Alignment alignment, Qt::Alignment start,
                 Qt::Alignment center, Qt::Alignment end, int& pos, int& size)
{
    // Example: area 300, minimum 100, hint 200 and centred gives size 200 at 50. With area 80 the
    // size stays at the minimum 100, and the position is clamped to 0, so the frame overflows to
    // the right or bottom, where the scroll bar reaches it.
    if (!(alignment & (start | center | end))) {
        size = std::max(area, minimum);
        pos = 0;
        return;
    }
    size = std::max(std::min(hint, area), minimum);
    pos = alignment & center ? std::max(0, (area - size) / 2)
          : alignment & end  ? std::max(0, area - size)
                             : 0;
}

} // namespace

void TdxLayoutControl::PlaceRoot()
{
    // m_placing guards against re-entry: setGeometry below can post layout or resize events that
    // would call this again.
    if (m_autoSize || m_placing || !m_root || m_destroying)
        return;
    QWidget* frame = m_root->m_frame;
    if (!frame || frame->isHidden())
        return;
    m_placing = true;
    const QSize minimum = frame->minimumSizeHint().expandedTo(frame->minimumSize());
    const QSize hint = frame->sizeHint().expandedTo(minimum);
    // A scroll bar takes room from the other axis, which may then need one too.
    const int barWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    bool horz = false, vert = false;
    QSize area = size();
    // Three passes settle the interplay between the bars. Example: size 200x200, minimum 190x210,
    // bar 15: pass 1 needs only a vertical bar, pass 2 finds 190 > 185 and adds a horizontal bar,
    // and pass 3 keeps both. Bars depend on the minimum, not on the hint.
    for (int pass = 0; pass < 3; ++pass) {
        area = size() - QSize(vert ? barWidth : 0, horz ? barWidth : 0);
        horz = minimum.width() > area.width();
        vert = minimum.height() > area.height();
    }
    area = size() - QSize(vert ? barWidth : 0, horz ? barWidth : 0);

    // The root's alignment on both axes; an axis with no flag makes the frame fill that axis.
    Qt::Alignment align = CrossAxisAlignment(m_root, ldVertical) | CrossAxisAlignment(m_root, ldHorizontal);
    int x = 0, y = 0, w = 0, h = 0;
    PlaceOnAxis(area.width(), minimum.width(), hint.width(), align, Qt::AlignLeft, Qt::AlignHCenter,
                Qt::AlignRight, x, w);
    PlaceOnAxis(area.height(), minimum.height(), hint.height(), align, Qt::AlignTop, Qt::AlignVCenter,
                Qt::AlignBottom, y, h);

    auto setBar = [this](Qt::Orientation orientation, bool needed, int range, int page, const QRect& place) {
        // A bar is created only when needed; an unneeded bar that never existed returns offset 0
        // without being made.
        QScrollBar* bar = needed ? ScrollBar(orientation) : (orientation == Qt::Vertical ? m_vbar : m_hbar);
        if (!bar)
            return 0;
        if (!needed) {
            bar->hide();
            bar->setValue(0);
            return 0;
        }
        // The range is how far the frame overflows: frame width 500 in a 300 px area gives range
        // 200 with page step 300.
        bar->setRange(0, std::max(0, range));
        bar->setPageStep(page);
        bar->setGeometry(place);
        bar->show();
        // Raised so the bar stays above the root frame, which shares the same parent.
        bar->raise();
        return bar->value();
    };
    const int dx = setBar(Qt::Horizontal, horz, w - area.width(), area.width(),
                          QRect(0, area.height(), area.width(), barWidth));
    const int dy = setBar(Qt::Vertical, vert, h - area.height(), area.height(),
                          QRect(area.width(), 0, barWidth, area.height()));
    // The bar values shift the frame left or up by the scrolled amount.
    frame->setGeometry(x - dx, y - dy, w, h);
    m_placing = false;
}

void TdxLayoutControl::ScrollIntoView(QWidget* widget)
{
    const QRect place(widget->mapTo(this, QPoint(0, 0)), widget->size());
    const QSize area = size() - QSize(m_vbar && m_vbar->isVisible() ? m_vbar->width() : 0,
                                      m_hbar && m_hbar->isVisible() ? m_hbar->height() : 0);
    auto scroll = [](QScrollBar* bar, int start, int end, int extent) {
        if (!bar || !bar->isVisible())
            return;
        // QRect::bottom() is inclusive, hence the +1 at the call sites. Scrolling stops at the
        // widget's start, so a widget taller than the area shows its top. Example: top 50, height
        // 300, area 200 scrolls by min(150, 50) = 50.
        if (end > extent)
            bar->setValue(bar->value() + std::min(end - extent, start));
        else if (start < 0)
            bar->setValue(bar->value() + start);
    };
    scroll(m_vbar, place.top(), place.bottom() + 1, area.height());
    scroll(m_hbar, place.left(), place.right() + 1, area.width());
}

void TdxLayoutControl::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Group caption fonts derive from the control's font, so a font change restyles every frame.
    if (event->type() == QEvent::FontChange && m_root)
        ApplyLookAndFeel();
}

void TdxLayoutControl::RegisterControl(QWidget* control, TdxLayoutItem* item)
{
    // Lookup from control to item, used to keep a control in only one item.
    m_itemsByControl.insert(control, item);
}

void TdxLayoutControl::UnregisterControl(const QWidget* control)
{
    m_itemsByControl.remove(control);
}

void TdxLayoutControl::ApplyLookAndFeel()
{
    if (!m_root || m_destroying)
        return;
    Qt::Alignment rootAlign;
    rootAlign |= CrossAxisAlignment(m_root, ldVertical);
    rootAlign |= CrossAxisAlignment(m_root, ldHorizontal);
    // Only in auto-size does m_layout hold the frame, so only then does the alignment act through
    // the layout; otherwise PlaceRoot reads it.
    if (m_autoSize)
        m_layout->setAlignment(m_root->m_frame, rootAlign);
    ApplyLookToGroup(m_root);
    PlaceRoot();
}

void TdxLayoutControl::ApplyLookToGroup(TdxLayoutGroup* group)
{
    // Depth-first: the group's frame is styled first, nested groups are restyled and relaid out
    // before their parent, and the parent's relayout comes last.
    group->ApplyLookAndFeel();
    for (TdxCustomLayoutItem* child : group->m_children) {
        if (child->IsGroup())
            ApplyLookToGroup(static_cast<TdxLayoutGroup*>(child));
        else
            child->ApplyLookAndFeel();
    }
    group->Relayout();
}

// ---- wrapping ---------------------------------------------------------------------------------

bool LayoutGroupWrapsItems(const TdxLayoutGroup* group)
{
    // A group whose widget is not a TdxLayoutGroupFrame, or a null group, counts as not wrapping.
    const auto* frame = group ? qobject_cast<const TdxLayoutGroupFrame*>(group->Widget()) : nullptr;
    return frame && frame->Content()->Wrap();
}

void SetLayoutGroupWrapsItems(TdxLayoutGroup* group, bool wrap)
{
    // The content layout asks its parents for a new layout itself: the items stay as they are.
    if (auto* frame = group ? qobject_cast<TdxLayoutGroupFrame*>(group->Widget()) : nullptr)
        frame->Content()->SetWrap(wrap);
}
