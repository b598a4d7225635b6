#pragma once
// The layout control: a tree of groups and items that places controls with their captions,
// built on Qt box layouts.
//
// Contract:
// - TdxLayoutControl is a QWidget whose root group (Items()) fills it. Groups are laid out
//   vertically or horizontally; each group is one light frame widget (border and caption
//   painted by the frame). Items are plain QObjects: an item puts its caption label and its
//   control into its group's layout; it has no widget of its own.
// - Items and groups are owned by the layout control (QObject children); deleting one
//   removes it from its group. A control put into an item is reparented into the layout
//   control; it stays owned by whoever owned it before only through Qt's parent rules (the
//   layout control's frames), so the control goes when the layout control goes.
// - Alignment on the group's own axis (vertical group: AlignVert, horizontal: AlignHorz):
//   left/top items are packed at the start, client items share the extra space, right/bottom
//   items are packed at the end, centred ones sit in the middle. On the other axis: client
//   fills, the others place the item at its size hint. ahParentManaged/avParentManaged:
//   a vertical group fills its width and packs at the top; a horizontal group packs from
//   the left and fills its height (fixed-height controls are then centred vertically).
// - A control's width or height wanted by the caller (Delphi's Width := 450) is set as its
//   minimum size (setMinimumWidth); a client-aligned item may stretch it further.
// - Hiding an item hides its caption and its control; a hidden item takes no room. Hiding a
//   group hides its frame with everything in it.
// - Left captions of the items of one vertical group share one width, so their controls line
//   up. Captions keep '&' mnemonics; the caption label's buddy is the control.
// - BeginUpdate/EndUpdate nest; structural changes inside them are laid out once, at the
//   outermost EndUpdate.
// - With AutoSize on, the control keeps exactly the size its content asks for. With it off,
//   content larger than the control scrolls: scroll bars appear instead of items being
//   squeezed below their minimum size.
// - "Hidden" groups and items are those with Visible off: they take no room, and shown
//   again they come back with the items that were visible in them.
// - The look-and-feel (offsets, spacing, group caption font) is shared: many controls may
//   use one TdxLayoutLookAndFeel; changing it restyles all of them.

#include <QBoxLayout>
#include <QFont>
#include <QHash>
#include <QLabel>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

class QScrollBar;
class QVBoxLayout;

class TdxLayoutControl;
class TdxLayoutGroup;
class TdxLayoutGroupFrame;

enum TdxLayoutAlignHorz { ahParentManaged, ahLeft, ahCenter, ahRight, ahClient };
enum TdxLayoutAlignVert { avParentManaged, avTop, avCenter, avBottom, avClient };
enum TdxLayoutDirection { ldVertical, ldHorizontal };
enum TdxCaptionLayout { clLeft, clTop };
// How a look draws its bordered groups: a light rounded frame with the caption inside it,
// or the web style, a square frame whose caption sits on a tinted band across the top.
enum TdxLayoutLookStyle { lsStandard, lsWeb };

// A named style set: the offsets, spacing and group caption font of every control using it.
class TdxLayoutLookAndFeel : public QObject
{
    Q_OBJECT
public:
    explicit TdxLayoutLookAndFeel(QObject* owner = nullptr, const QString& name = {});

    QString Name() const { return objectName(); }

    // Margin around the root group's content.
    int RootOffset() const { return m_rootOffset; }
    void SetRootOffset(int v);
    // Margin between a bordered group's frame and its content.
    int GroupOffset() const { return m_groupOffset; }
    void SetGroupOffset(int v);
    // Space between neighbouring items of a group.
    int ItemSpacing() const { return m_itemSpacing; }
    void SetItemSpacing(int v);
    // Space between an item's caption and its control.
    int CaptionSpacing() const { return m_captionSpacing; }
    void SetCaptionSpacing(int v);
    // Group captions: an empty family keeps the control's font family; bold; size in points
    // (0 keeps the control's size).
    QString GroupCaptionFontName() const { return m_captionFontName; }
    bool GroupCaptionBold() const { return m_captionBold; }
    int GroupCaptionFontSize() const { return m_captionFontSize; }
    void SetGroupCaptionFont(const QString& family, bool bold, int pointSize = 0);
    // The group caption font for a control whose font is `base`.
    QFont GroupCaptionFont(const QFont& base) const;
    // Group borders can be switched off for a whole look (tool bars).
    bool GroupBorders() const { return m_groupBorders; }
    void SetGroupBorders(bool v);
    TdxLayoutLookStyle Style() const { return m_style; }
    void SetStyle(TdxLayoutLookStyle v);

Q_SIGNALS:
    void Changed();

private:
    int m_rootOffset = 6;
    int m_groupOffset = 6;
    int m_itemSpacing = 6;
    int m_captionSpacing = 6;
    QString m_captionFontName;
    bool m_captionBold = false;
    int m_captionFontSize = 0;
    bool m_groupBorders = true;
    TdxLayoutLookStyle m_style = lsStandard;
};

// What groups, items and splitters share: a place in a group, visibility and alignment.
class TdxCustomLayoutItem : public QObject
{
    Q_OBJECT
public:
    ~TdxCustomLayoutItem() override;

    TdxLayoutControl* Container() const { return m_container; }
    TdxLayoutGroup* Parent() const { return m_parent; }
    // Moves the item to the end of `group` (or to `index` in it); nullptr takes it out of the
    // layout (its control is hidden), as Delphi's Parent := nil does.
    void SetParent(TdxLayoutGroup* group, int index = -1);
    int Index() const;

    QString Caption() const { return m_caption; }
    virtual void SetCaption(const QString& caption);

    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);
    // Visible and in a visible group chain up to the root.
    bool ActuallyVisible() const;

    TdxLayoutAlignHorz AlignHorz() const { return m_alignHorz; }
    void SetAlignHorz(TdxLayoutAlignHorz v);
    TdxLayoutAlignVert AlignVert() const { return m_alignVert; }
    void SetAlignVert(TdxLayoutAlignVert v);

    virtual bool IsGroup() const { return false; }

protected:
    explicit TdxCustomLayoutItem(TdxLayoutControl* container);
    friend class TdxLayoutGroup;
    friend class TdxLayoutControl;

    // Puts the item's widgets into the group's content layout / takes them out.
    virtual void AddToLayout(QBoxLayout* layout, int stretch, Qt::Alignment alignment) = 0;
    virtual void TakeFromLayout(QBoxLayout* layout) = 0;
    virtual void ApplyVisible() = 0;
    virtual void ApplyLookAndFeel() {}
    void Changed(); // relays out the parent group

    TdxLayoutControl* m_container;
    TdxLayoutGroup* m_parent = nullptr;
    QString m_caption;
    bool m_visible = true;
    TdxLayoutAlignHorz m_alignHorz = ahParentManaged;
    TdxLayoutAlignVert m_alignVert = avParentManaged;
};

// One control with an optional caption on its left or on top.
class TdxLayoutItem : public TdxCustomLayoutItem
{
    Q_OBJECT
public:
    ~TdxLayoutItem() override;

    QWidget* Control() const { return m_control; }
    // Puts `control` into the item (the previous control is taken out and hidden, not deleted).
    void SetControl(QWidget* control);

    void SetCaption(const QString& caption) override;
    // An item shows its caption when ShowCaption is on and the caption is not empty.
    bool ShowCaption() const { return m_showCaption; }
    void SetShowCaption(bool v);
    TdxCaptionLayout CaptionLayout() const { return m_captionLayout; }
    void SetCaptionLayout(TdxCaptionLayout v);
    // Vertical place of a left caption next to a taller control (default: centred).
    TdxLayoutAlignVert CaptionAlignVert() const { return m_captionAlignVert; }
    void SetCaptionAlignVert(TdxLayoutAlignVert v);
    // The caption's label; nullptr while the item never had a caption.
    QLabel* CaptionLabel() const { return m_label; }

protected:
    explicit TdxLayoutItem(TdxLayoutControl* container);
    friend class TdxLayoutGroup;
    friend class TdxLayoutControl;

    void AddToLayout(QBoxLayout* layout, int stretch, Qt::Alignment alignment) override;
    void TakeFromLayout(QBoxLayout* layout) override;
    void ApplyVisible() override;
    void ApplyLookAndFeel() override;

private:
    void RebuildItemLayout();
    bool CaptionShown() const;
    void ControlDestroyed();

    QPointer<QWidget> m_control;
    QPointer<QLabel> m_label;
    QPointer<QBoxLayout> m_itemLayout; // caption + control; owned here while outside a group
    bool m_showCaption = true;
    TdxCaptionLayout m_captionLayout = clLeft;
    TdxLayoutAlignVert m_captionAlignVert = avCenter;
};

// A handle between two neighbours of a group; dragging it resizes the item before it.
class TdxLayoutSplitterItem : public TdxCustomLayoutItem
{
    Q_OBJECT
public:
    ~TdxLayoutSplitterItem() override;
    QWidget* Handle() const { return m_handle; }

protected:
    explicit TdxLayoutSplitterItem(TdxLayoutControl* container);
    friend class TdxLayoutGroup;

    void AddToLayout(QBoxLayout* layout, int stretch, Qt::Alignment alignment) override;
    void TakeFromLayout(QBoxLayout* layout) override;
    void ApplyVisible() override;

private:
    QPointer<QWidget> m_handle;
};

// A group of items, groups and splitters, laid out in one direction.
class TdxLayoutGroup : public TdxCustomLayoutItem
{
    Q_OBJECT
public:
    ~TdxLayoutGroup() override;

    bool IsGroup() const override { return true; }

    TdxLayoutDirection LayoutDirection() const { return m_direction; }
    void SetLayoutDirection(TdxLayoutDirection v);
    // A border (with the caption on it) is drawn when ShowBorder is on and the look allows
    // borders; the caption shows only on a border.
    bool ShowBorder() const { return m_showBorder; }
    void SetShowBorder(bool v);
    bool ShowCaption() const { return m_showCaption; }
    void SetShowCaption(bool v);
    void SetCaption(const QString& caption) override;

    int Count() const { return int(m_children.size()); }
    TdxCustomLayoutItem* Items(int index) const { return m_children.at(index); }
    int IndexOf(const TdxCustomLayoutItem* item) const;

    // New children at the end of the group.
    TdxLayoutItem* CreateItem(QWidget* control = nullptr, const QString& caption = {});
    TdxLayoutGroup* CreateGroup(const QString& caption = {});
    TdxLayoutSplitterItem* CreateSplitter();

    // The frame widget that shows the group.
    QWidget* Widget() const;

protected:
    explicit TdxLayoutGroup(TdxLayoutControl* container);
    friend class TdxCustomLayoutItem;
    friend class TdxLayoutItem;
    friend class TdxLayoutSplitterItem;
    friend class TdxLayoutControl;

    void AddToLayout(QBoxLayout* layout, int stretch, Qt::Alignment alignment) override;
    void TakeFromLayout(QBoxLayout* layout) override;
    void ApplyVisible() override;
    void ApplyLookAndFeel() override;

    void Insert(TdxCustomLayoutItem* item, int index);
    void Remove(TdxCustomLayoutItem* item);
    // Refills the content layout in alignment order; deferred while the control updates.
    void Relayout();

private:
    void ApplyFrame();

    QPointer<TdxLayoutGroupFrame> m_frame;
    QList<TdxCustomLayoutItem*> m_children;
    TdxLayoutDirection m_direction = ldVertical;
    bool m_showBorder = true;
    bool m_showCaption = true;
};

class TdxLayoutControl : public QWidget
{
    Q_OBJECT
public:
    explicit TdxLayoutControl(QWidget* parent = nullptr);
    ~TdxLayoutControl() override;

    // The root group: borderless, filling the control.
    TdxLayoutGroup* Items() const { return m_root; }

    // New children at the end of `parent` (the root when nullptr).
    TdxLayoutItem* CreateItem(QWidget* control = nullptr, const QString& caption = {},
                              TdxLayoutGroup* parent = nullptr);
    TdxLayoutGroup* CreateGroup(const QString& caption = {}, TdxLayoutGroup* parent = nullptr);

    // The item holding `control`, or nullptr.
    TdxLayoutItem* FindItem(const QWidget* control) const { return m_itemsByControl.value(control); }

    void BeginUpdate();
    void EndUpdate(); // lays out what changed, once, at the outermost call
    bool IsUpdating() const { return m_updateCount > 0; }

    // Shared style; nullptr returns to the control's own default look.
    TdxLayoutLookAndFeel* LookAndFeel() const { return m_lookAndFeel; }
    void SetLookAndFeel(TdxLayoutLookAndFeel* lookAndFeel);

    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool v);

    // The scroll bars shown while content larger than the control scrolls (AutoSize off);
    // nullptr until first needed.
    QScrollBar* HorzScrollBar() const { return m_hbar; }
    QScrollBar* VertScrollBar() const { return m_vbar; }
    // The size the content asks for, whether or not it scrolls.
    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class TdxCustomLayoutItem;
    friend class TdxLayoutItem;
    friend class TdxLayoutSplitterItem;
    friend class TdxLayoutGroup;

    TdxLayoutLookAndFeel* Look() const { return m_lookAndFeel ? m_lookAndFeel.data() : m_defaultLook; }
    void RequestRelayout(TdxLayoutGroup* group);
    void RegisterControl(QWidget* control, TdxLayoutItem* item);
    void UnregisterControl(const QWidget* control);
    void ApplyLookAndFeel();
    void ApplyLookToGroup(TdxLayoutGroup* group);

    // Not auto-sized, the root frame is placed by hand (PlaceRoot) so that its minimum size
    // never becomes the control's: larger content scrolls. Auto-sized, it is in m_layout.
    void PlaceRoot();
    QScrollBar* ScrollBar(Qt::Orientation orientation);
    void ScrollIntoView(QWidget* widget);

    QVBoxLayout* m_layout = nullptr;
    QScrollBar* m_hbar = nullptr;
    QScrollBar* m_vbar = nullptr;
    bool m_placing = false;
    TdxLayoutGroup* m_root = nullptr;
    TdxLayoutLookAndFeel* m_defaultLook = nullptr;
    QPointer<TdxLayoutLookAndFeel> m_lookAndFeel;
    QHash<const QWidget*, TdxLayoutItem*> m_itemsByControl;
    QList<QPointer<TdxLayoutGroup>> m_pendingGroups;
    int m_updateCount = 0;
    bool m_autoSize = false;
    bool m_destroying = false;
};
