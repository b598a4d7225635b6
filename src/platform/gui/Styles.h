#pragma once
// Named styles for the elements of grid, banded grid, card, pivot and tree views, in the
// four style-sheet families of the suite ("DevExpress", "Rose", "Pumpkin (large)", "Spruce"),
// and the listener list through which every registered view follows a change of family.
// Plain values (QtGui only): the report engine and the server may read the same styles.
// The names are published in docs/view-styles.md for the schemas' "Styles.*" attributes.

#include <QColor>
#include <QFont>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace gui {

// The elements a style sheet can style, by the names the schemas use after "Styles.".
enum class TcxStyleElement {
    Background,
    Content,
    ContentEven,
    ContentOdd,
    FilterBox,
    Footer,
    Group,
    GroupByBox,
    Header,
    Inactive,
    IncSearch,
    Indicator,
    Preview,
    Selection,
    BandHeader,   // banded grid and tree list
    CardBorder,   // card view
    RowCaption,   // card view
    ColumnHeader, // pivot grid
    RowHeader,    // pivot grid
    Total,        // pivot grid
};

// "Content", "ContentOdd", ... ; ElementFromName ignores case and gives false for others.
QString ElementName(TcxStyleElement element);
bool ElementFromName(const QString& name, TcxStyleElement& element);
// The elements each view kind has, in the order above.
enum class TcxViewKind { Grid, Band, Card, Pivot, Tree };
const std::vector<TcxStyleElement>& ElementsOf(TcxViewKind kind);

// One style: what it sets is valid (an invalid colour or HasFont false leaves the view's own).
struct TcxStyle
{
    QString Name;
    QColor Color;     // background
    QColor TextColor; // text
    bool HasFont = false;
    QFont Font;
};

// The styles a family gives one kind of view, element by element.
class TcxStyleSheet
{
public:
    TcxStyleSheet(QString name, QString family, TcxViewKind kind)
        : m_name(std::move(name)), m_family(std::move(family)), m_kind(kind)
    {
    }
    const QString& Name() const { return m_name; }
    const QString& Family() const { return m_family; }
    TcxViewKind Kind() const { return m_kind; }
    // nullptr when the sheet leaves the element alone.
    const TcxStyle* Style(TcxStyleElement element) const;
    void SetStyle(TcxStyleElement element, const TcxStyle* style) { m_styles[element] = style; }
    const std::map<TcxStyleElement, const TcxStyle*>& Styles() const { return m_styles; }

private:
    QString m_name;
    QString m_family;
    TcxViewKind m_kind;
    std::map<TcxStyleElement, const TcxStyle*> m_styles;
};

// The style repository: every named style and the four families' sheets.
class TcxStyleRepository
{
public:
    TcxStyleRepository();
    TcxStyleRepository(const TcxStyleRepository&) = delete;
    TcxStyleRepository& operator=(const TcxStyleRepository&) = delete;

    // "DevExpress", "Rose", "Pumpkin (large)", "Spruce": index 0 to 3 as GridStyle counts.
    static QStringList FamilyNames();
    // The sheet of family `family` (0..3) for a kind of view; nullptr for any other index.
    const TcxStyleSheet* Sheet(int family, TcxViewKind kind) const;
    // The style of that name, ignoring case; nullptr when none.
    const TcxStyle* GetStyle(const QString& name) const;
    // Every style name, in repository order (what docs/view-styles.md lists).
    QStringList StyleNames() const;
    int StyleCount() const { return int(m_styles.size()); }

private:
    std::vector<std::unique_ptr<TcxStyle>> m_styles;
    std::vector<std::unique_ptr<TcxStyleSheet>> m_sheets; // family * 5 + kind
};

// A view that follows the style family: it clears its own style assignments and takes a
// sheet (nullptr: no sheet). Either may throw; the list then drops the view.
class IcxStyleListener
{
public:
    virtual ~IcxStyleListener() = default;
    // The object whose destruction removes the listener from every list.
    virtual QObject* StyleListenerObject() = 0;
    virtual void ClearStyleAssignments() = 0;
    virtual void ApplyStyleSheet(const TcxStyleSheet* sheet) = 0;
};

// Listeners of one kind of view, in registration order. A listener leaves the list when it
// unregisters, when its object is destroyed, or when it fails to take a sheet.
class TcxStyleListenerList : public QObject
{
    Q_OBJECT
public:
    explicit TcxStyleListenerList(QObject* parent = nullptr) : QObject(parent) {}
    ~TcxStyleListenerList() override;

    // Applies the sheet and adds the listener when it is not there yet (false when it was).
    bool Register(IcxStyleListener* listener, const TcxStyleSheet* sheet);
    // Removes it; false when it was not registered.
    bool UnRegister(IcxStyleListener* listener);
    bool Contains(const IcxStyleListener* listener) const;
    int Count() const { return int(m_entries.size()); }
    IcxStyleListener* Listener(int index) const { return m_entries[std::size_t(index)].listener; }

    // Every listener from the last registered to the first: optionally clear its own style
    // assignments, then apply the sheet; a listener that throws is dropped. Gives the number
    // dropped.
    int Restyle(const TcxStyleSheet* sheet, bool clearFirst);
    // The same with each listener's own sheet (grid listeners are table, banded or card views).
    int Restyle(const std::function<const TcxStyleSheet*(IcxStyleListener*)>& sheetOf, bool clearFirst);

private:
    struct Entry
    {
        IcxStyleListener* listener;
        QMetaObject::Connection destroyed;
    };
    void RemoveAt(std::size_t index);
    std::vector<Entry> m_entries;
};

} // namespace gui
