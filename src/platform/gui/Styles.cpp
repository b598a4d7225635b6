/*
 * Builds a fixed table of style families, each with one style per element, and from it a
 * repository that owns every style and, per family, one sheet for each of the five view kinds. A
 * sheet maps the elements of its kind onto the family's styles, so several sheets share the same
 * style objects, which live as long as the repository. Elements are named by the table
 * kElementNames, whose order must follow the enum. The listener list keeps views in step with a
 * sheet, applying it on registration and on each Restyle, and dropping a view when it throws or
 * its QObject is destroyed.
 */
#include "platform/gui/Styles.h"

#include "platform/gui/Colors.h"

#include <array>
#include <exception>

namespace gui {

namespace {

// Indexed by the enum value of TcxStyleElement, so entry i must name element i; ElementName and
// ElementFromName both rely on it.
const std::array<const char*, 20> kElementNames = {
    "Background", "Content",    "ContentEven", "ContentOdd",   "FilterBox", "Footer",  "Group",
    "GroupByBox", "Header",     "Inactive",    "IncSearch",    "Indicator", "Preview", "Selection",
    "BandHeader", "CardBorder", "RowCaption",  "ColumnHeader", "RowHeader", "Total",
};

// Packs red into the low byte and blue into the high one, as the integer colours in the table do:
// Bgr(0, 0, 1) is 65536 and Bgr(255, 0, 0) is 255.
constexpr TColor Bgr(int r, int g, int b)
{
    return TColor(r | (g << 8) | (b << 16));
}

// Marks a spec with no text colour of its own; the repository then leaves TextColor unset.
constexpr TColor kNoColor = -1;

// One element's style in a family: background, text, and a font when the family sets one.
struct StyleSpec
{
    TcxStyleElement element;
    TColor color;
    // Trailing fields have defaults, so the table entries give only as many values as a style
    // needs.
    TColor text = kNoColor;
    const char* fontName = nullptr;
    int fontSize = 0;
    bool bold = false;
};

struct FamilySpec
{
    const char* name;   // as GridStyle names it
    const char* prefix; // of its style names
    std::vector<StyleSpec> styles;
};

using E = TcxStyleElement;

// "DevExpress" is the suite's own sheet, colour for colour; the other three are ours: the same
// roles in pink, in orange with larger type, and in green.
const std::vector<FamilySpec>& Families()
{
    // Built once on first call; the order of families here fixes the family index taken by
    // TcxStyleRepository::Sheet and FamilyNames.
    static const std::vector<FamilySpec> families = {
        {"DevExpress",
         "DevExpress",
         {
             {E::Background, 15451300},
             {E::Content, 16247513, clBlack},
             {E::ContentEven, 16247513, clBlack},
             {E::ContentOdd, 15850688, clBlack},
             {E::FilterBox, 14811135, clBlack},
             {E::Footer, 14811135, clNavy},
             {E::Group, 14872561},
             {E::GroupByBox, 4707838, clBlack},
             {E::Header, 12937777},
             {E::Inactive, 15451300},
             {E::IncSearch, 4707838, clBlack},
             {E::Indicator, 15451300, kNoColor, "Tahoma", 8},
             {E::Preview, 14811135, clNavy},
             {E::Selection, 12937777, clWhite},
         }},
        {"Rose",
         "Rose",
         {
             {E::Background, Bgr(251, 228, 236)},
             {E::Content, Bgr(255, 245, 248), clBlack},
             {E::ContentEven, Bgr(255, 245, 248), clBlack},
             {E::ContentOdd, Bgr(252, 232, 240), clBlack},
             {E::FilterBox, Bgr(244, 200, 214), clBlack},
             {E::Footer, Bgr(244, 200, 214), clMaroon},
             {E::Group, Bgr(247, 214, 226)},
             {E::GroupByBox, Bgr(229, 160, 184), clBlack},
             {E::Header, Bgr(229, 160, 184), clBlack},
             {E::Inactive, Bgr(240, 205, 218)},
             {E::IncSearch, Bgr(199, 64, 110), clWhite},
             {E::Indicator, Bgr(240, 205, 218), kNoColor, "Tahoma", 8},
             {E::Preview, Bgr(255, 245, 248), clMaroon},
             {E::Selection, Bgr(199, 64, 110), clWhite},
         }},
        {"Pumpkin (large)",
         "Pumpkin",
         {
             {E::Background, Bgr(255, 236, 210)},
             {E::Content, Bgr(255, 250, 240), clBlack, "Tahoma", 11},
             {E::ContentEven, Bgr(255, 250, 240), clBlack, "Tahoma", 11},
             {E::ContentOdd, Bgr(255, 240, 218), clBlack, "Tahoma", 11},
             {E::FilterBox, Bgr(255, 214, 160), clBlack, "Tahoma", 11},
             {E::Footer, Bgr(255, 214, 160), Bgr(128, 64, 0), "Tahoma", 11, true},
             {E::Group, Bgr(255, 225, 185), clBlack, "Tahoma", 11, true},
             {E::GroupByBox, Bgr(240, 170, 90), clBlack, "Tahoma", 11},
             {E::Header, Bgr(240, 170, 90), clBlack, "Tahoma", 11, true},
             {E::Inactive, Bgr(250, 215, 170), clBlack},
             {E::IncSearch, Bgr(214, 110, 20), clWhite},
             {E::Indicator, Bgr(250, 215, 170), kNoColor, "Tahoma", 10},
             {E::Preview, Bgr(255, 250, 240), Bgr(128, 64, 0), "Tahoma", 11},
             {E::Selection, Bgr(214, 110, 20), clWhite, "Tahoma", 11, true},
         }},
        {"Spruce",
         "Spruce",
         {
             {E::Background, Bgr(222, 236, 226)},
             {E::Content, Bgr(246, 251, 247), clBlack},
             {E::ContentEven, Bgr(246, 251, 247), clBlack},
             {E::ContentOdd, Bgr(228, 242, 232), clBlack},
             {E::FilterBox, Bgr(196, 224, 204), clBlack},
             {E::Footer, Bgr(196, 224, 204), Bgr(0, 64, 32)},
             {E::Group, Bgr(212, 232, 218)},
             {E::GroupByBox, Bgr(150, 196, 164), clBlack},
             {E::Header, Bgr(150, 196, 164), clBlack},
             {E::Inactive, Bgr(200, 224, 206)},
             {E::IncSearch, Bgr(46, 110, 70), clWhite},
             {E::Indicator, Bgr(200, 224, 206), kNoColor, "Tahoma", 8},
             {E::Preview, Bgr(246, 251, 247), Bgr(0, 64, 32)},
             {E::Selection, Bgr(46, 110, 70), clWhite},
         }},
    };
    return families;
}

// Elements of the other kinds take a family style of a like element.
E SourceElement(E element)
{
    // Every family defines Header, Group and Footer, so each element a view kind lists resolves to
    // a style the family has; the constructor's byElement.at would throw otherwise.
    switch (element) {
    case E::BandHeader:
    case E::CardBorder:
    case E::ColumnHeader:
        return E::Header;
    case E::RowCaption:
    case E::RowHeader:
        return E::Group;
    case E::Total:
        return E::Footer;
    default:
        return element;
    }
}

const char* SheetPrefix(TcxViewKind kind)
{
    switch (kind) {
    case TcxViewKind::Grid:
        return "GridTableViewStyleSheet";
    case TcxViewKind::Band:
        return "GridBandedTableViewStyleSheet";
    case TcxViewKind::Card:
        return "GridCardViewStyleSheet";
    case TcxViewKind::Pivot:
        return "PivotGridStyleSheet";
    case TcxViewKind::Tree:
        return "TreeListStyleSheet";
    }
    // Reached only for a kind value outside the five cases, giving a sheet name of the family
    // prefix alone.
    return "";
}

// Must equal the number of TcxViewKind values: the constructor builds TcxViewKind(0) to
// TcxViewKind(4) and Sheet indexes by it.
constexpr int kKinds = 5;

} // namespace

QString ElementName(TcxStyleElement element)
{
    // No range check: an element value of 20 or more reads past the table.
    return QString::fromLatin1(kElementNames[std::size_t(element)]);
}

bool ElementFromName(const QString& name, TcxStyleElement& element)
{
    // Case-insensitive and first match, so "header" yields the element at index 8; element is left
    // untouched on failure.
    for (std::size_t i = 0; i < kElementNames.size(); ++i)
        if (name.compare(QLatin1String(kElementNames[i]), Qt::CaseInsensitive) == 0) {
            element = TcxStyleElement(i);
            return true;
        }
    return false;
}

const std::vector<TcxStyleElement>& ElementsOf(TcxViewKind kind)
{
    static const std::vector<E> grid = {
        E::Background, E::Content, E::ContentEven, E::ContentOdd, E::FilterBox, E::Footer,  E::Group,
        E::GroupByBox, E::Header,  E::Inactive,    E::IncSearch,  E::Indicator, E::Preview, E::Selection};
    // The banded view has every grid element plus BandHeader, copied from grid after it is built.
    static const std::vector<E> band = [] {
        std::vector<E> v = grid;
        v.push_back(E::BandHeader);
        return v;
    }();
    static const std::vector<E> card = {E::Background, E::Content,   E::ContentEven, E::ContentOdd,
                                        E::FilterBox,  E::Inactive,  E::IncSearch,   E::Selection,
                                        E::CardBorder, E::RowCaption};
    static const std::vector<E> pivot = {E::Background, E::Content,      E::FilterBox, E::Header, E::Inactive,
                                         E::Selection,  E::ColumnHeader, E::RowHeader, E::Total};
    static const std::vector<E> tree = {E::Background, E::Content, E::ContentEven, E::ContentOdd,
                                        E::Footer,     E::Header,  E::Inactive,    E::IncSearch,
                                        E::Indicator,  E::Preview, E::Selection,   E::BandHeader};
    switch (kind) {
    case TcxViewKind::Grid:
        return grid;
    case TcxViewKind::Band:
        return band;
    case TcxViewKind::Card:
        return card;
    case TcxViewKind::Pivot:
        return pivot;
    case TcxViewKind::Tree:
        // Tree and any unlisted kind value both fall through to the tree list.
        break;
    }
    return tree;
}

const TcxStyle* TcxStyleSheet::Style(TcxStyleElement element) const
{
    // nullptr for an element the sheet was not given, such as Footer on a card sheet.
    const auto it = m_styles.find(element);
    return it == m_styles.end() ? nullptr : it->second;
}

TcxStyleRepository::TcxStyleRepository()
{
    // Styles of one family are made first so byElement can hand their raw pointers to that
    // family's sheets; m_styles keeps ownership.
    for (const FamilySpec& family : Families()) {
        std::map<E, const TcxStyle*> byElement;
        for (const StyleSpec& spec : family.styles) {
            auto style = std::make_unique<TcxStyle>();
            // E.g. family prefix "Rose" and element Header give "RoseHeader", the name GetStyle
            // looks up.
            style->Name = QLatin1String(family.prefix) + ElementName(spec.element);
            style->Color = ColorFromTColor(spec.color, QPalette());
            if (spec.text != kNoColor)
                style->TextColor = ColorFromTColor(spec.text, QPalette());
            if (spec.fontName) {
                style->HasFont = true;
                style->Font = QFont(QString::fromLatin1(spec.fontName), spec.fontSize);
                style->Font.setBold(spec.bold);
            }
            // Taken before the move into m_styles; the object does not move, so the pointer stays
            // valid.
            byElement[spec.element] = style.get();
            m_styles.push_back(std::move(style));
        }
        // Sheets are pushed family by family, kind by kind, which is the layout Sheet's index
        // arithmetic assumes.
        for (int k = 0; k < kKinds; ++k) {
            const auto kind = TcxViewKind(k);
            auto sheet = std::make_unique<TcxStyleSheet>(QLatin1String(SheetPrefix(kind)) +
                                                             QLatin1String(family.prefix),
                                                         QString::fromLatin1(family.name), kind);
            for (E element : ElementsOf(kind))
                sheet->SetStyle(element, byElement.at(SourceElement(element)));
            m_sheets.push_back(std::move(sheet));
        }
    }
}

QStringList TcxStyleRepository::FamilyNames()
{
    QStringList names;
    for (const FamilySpec& family : Families())
        names << QString::fromLatin1(family.name);
    return names;
}

const TcxStyleSheet* TcxStyleRepository::Sheet(int family, TcxViewKind kind) const
{
    if (family < 0 || family >= int(Families().size()))
        return nullptr;
    // Family 1 with a kind of value 2 is index 1 * 5 + 2 = 7; only the family is range-checked, so
    // the kind must be one of the five.
    return m_sheets[std::size_t(family * kKinds + int(kind))].get();
}

const TcxStyle* TcxStyleRepository::GetStyle(const QString& name) const
{
    // Linear and case-insensitive, with surrounding blanks of the argument ignored: " roseheader "
    // finds "RoseHeader".
    for (const auto& style : m_styles)
        if (style->Name.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return style.get();
    return nullptr;
}

QStringList TcxStyleRepository::StyleNames() const
{
    QStringList names;
    for (const auto& style : m_styles)
        names << style->Name;
    return names;
}

// ---------------------------------------------------------------------------------------------

TcxStyleListenerList::~TcxStyleListenerList()
{
    // Cuts the destroyed connections so their lambdas, which capture this, cannot run once the
    // list is gone.
    for (const Entry& e : m_entries)
        disconnect(e.destroyed);
}

bool TcxStyleListenerList::Contains(const IcxStyleListener* listener) const
{
    for (const Entry& e : m_entries)
        if (e.listener == listener)
            return true;
    return false;
}

bool TcxStyleListenerList::Register(IcxStyleListener* listener, const TcxStyleSheet* sheet)
{
    // A null or already registered listener is refused without touching it.
    if (!listener || Contains(listener))
        return false;
    try {
        // The sheet is applied before the listener is recorded, so a listener that throws here
        // never enters the list.
        listener->ApplyStyleSheet(sheet);
    } catch (const std::exception&) {
        return false; // a view that cannot take the sheet is not followed
    }
    Entry entry{listener, {}};
    // Without a QObject there is nothing to watch, and the entry stays until UnRegister.
    if (QObject* object = listener->StyleListenerObject())
        entry.destroyed = connect(object, &QObject::destroyed, this, [this, listener] {
            // The listener's own part is gone by now: compare, never call.
            for (std::size_t i = 0; i < m_entries.size(); ++i)
                if (m_entries[i].listener == listener) {
                    RemoveAt(i);
                    return;
                }
        });
    m_entries.push_back(entry);
    return true;
}

bool TcxStyleListenerList::UnRegister(IcxStyleListener* listener)
{
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].listener == listener) {
            RemoveAt(i);
            return true;
        }
    return false;
}

void TcxStyleListenerList::RemoveAt(std::size_t index)
{
    // Disconnected before erasing so the destroyed lambda cannot later search for an entry already
    // removed.
    disconnect(m_entries[index].destroyed);
    m_entries.erase(m_entries.begin() + std::ptrdiff_t(index));
}

int TcxStyleListenerList::Restyle(const TcxStyleSheet* sheet, bool clearFirst)
{
    // Gives every listener the same sheet.
    return Restyle([sheet](IcxStyleListener*) { return sheet; }, clearFirst);
}

int TcxStyleListenerList::Restyle(const std::function<const TcxStyleSheet*(IcxStyleListener*)>& sheetOf,
                                  bool clearFirst)
{
    int dropped = 0;
    // Walks from the end so RemoveAt(i) shifts only entries already visited.
    for (std::size_t i = m_entries.size(); i-- > 0;) {
        // A callback may shrink the list, so i can point past its new end; such slots are skipped.
        if (i >= m_entries.size()) // a listener took others off while restyling
            continue;
        IcxStyleListener* listener = m_entries[i].listener;
        // With clearFirst the listener's own style assignments go before the sheet is applied, so
        // nothing set earlier survives.
        try {
            if (clearFirst)
                listener->ClearStyleAssignments();
            listener->ApplyStyleSheet(sheetOf(listener));
        } catch (const std::exception&) {
            // A view that fails to take the style is no longer followed.
            if (i < m_entries.size() && m_entries[i].listener == listener)
                RemoveAt(i);
            // Counted even when the entry was already gone, so the result is the number of
            // listeners that threw.
            ++dropped;
        }
    }
    return dropped;
}

} // namespace gui
