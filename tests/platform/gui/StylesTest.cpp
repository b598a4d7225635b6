/*
 * Checks the style repository: four families of style sheets, each for five view kinds. It tests
 * the DevExpress grid sheet's colours and fonts, round trips of element names, and agreement
 * between the repository's style names and the list in docs/view-styles.md. TcxStyleListenerList
 * is tested through a recording view. Register applies the sheet at once and refuses a duplicate
 * or a view whose ApplyStyleSheet throws. Restyle visits listeners from the last registered to the
 * first, clears each one first when asked, drops any that throw, and returns how many it dropped.
 * A destroyed view leaves the list by itself.
 */
#include "platform/gui/Styles.h"
#include "platform/gui/Colors.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <stdexcept>

using namespace gui;

TEST(Styles, DevExpressGridSheetIsTheSuitesOwn)
{
    TcxStyleRepository repository;
    // Family 0 is DevExpress.
    const TcxStyleSheet* sheet = repository.Sheet(0, TcxViewKind::Grid);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->Family(), QStringLiteral("DevExpress"));
    struct Row
    {
        TcxStyleElement element;
        TColor background;
        TColor text; // clNone: the sheet leaves the text colour alone
    };
    // Backgrounds and text colours are given as TColor numbers and compared after converting each
    // style's QColor back.
    const Row rows[] = {
        {TcxStyleElement::Background, 15451300, clNone},   {TcxStyleElement::Content, 16247513, clBlack},
        {TcxStyleElement::ContentEven, 16247513, clBlack}, {TcxStyleElement::ContentOdd, 15850688, clBlack},
        {TcxStyleElement::FilterBox, 14811135, clBlack},   {TcxStyleElement::Inactive, 15451300, clNone},
        {TcxStyleElement::IncSearch, 4707838, clBlack},    {TcxStyleElement::Selection, 12937777, clWhite},
        {TcxStyleElement::Footer, 14811135, clNavy},       {TcxStyleElement::Group, 14872561, clNone},
        {TcxStyleElement::GroupByBox, 4707838, clBlack},   {TcxStyleElement::Header, 12937777, clNone},
        {TcxStyleElement::Indicator, 15451300, clNone},    {TcxStyleElement::Preview, 14811135, clNavy},
    };
    for (const Row& row : rows) {
        const TcxStyle* style = sheet->Style(row.element);
        ASSERT_NE(style, nullptr) << ElementName(row.element).toStdString();
        EXPECT_EQ(TColorFromColor(style->Color), row.background) << style->Name.toStdString();
        EXPECT_EQ(TColorFromColor(style->TextColor), row.text) << style->Name.toStdString();
    }
    const TcxStyle* indicator = sheet->Style(TcxStyleElement::Indicator);
    // Only the indicator is checked for a font: Tahoma at 8 points.
    ASSERT_TRUE(indicator->HasFont);
    EXPECT_EQ(indicator->Font.family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(indicator->Font.pointSize(), 8);
    // The grid sheet has exactly as many styles as the grid view kind has elements.
    EXPECT_EQ(sheet->Styles().size(), ElementsOf(TcxViewKind::Grid).size());

    // The odd-row style is one style for the grid, banded and card sheets of the family.
    const TcxStyle* odd = sheet->Style(TcxStyleElement::ContentOdd);
    // The same style object, compared by pointer, serves all three sheets.
    EXPECT_EQ(repository.Sheet(0, TcxViewKind::Band)->Style(TcxStyleElement::ContentOdd), odd);
    EXPECT_EQ(repository.Sheet(0, TcxViewKind::Card)->Style(TcxStyleElement::ContentOdd), odd);
}

TEST(Styles, EverySheetIsCompleteAndNamed)
{
    TcxStyleRepository repository;
    EXPECT_EQ(TcxStyleRepository::FamilyNames(),
              (QStringList{QStringLiteral("DevExpress"), QStringLiteral("Rose"),
                           QStringLiteral("Pumpkin (large)"), QStringLiteral("Spruce")}));
    QSet<QString> sheetNames;
    // Four families by five kinds gives the 20 distinct sheet names counted below.
    for (int family = 0; family < 4; ++family)
        for (TcxViewKind kind : {TcxViewKind::Grid, TcxViewKind::Band, TcxViewKind::Card, TcxViewKind::Pivot,
                                 TcxViewKind::Tree}) {
            const TcxStyleSheet* sheet = repository.Sheet(family, kind);
            ASSERT_NE(sheet, nullptr);
            EXPECT_EQ(sheet->Kind(), kind);
            EXPECT_EQ(sheet->Family(), TcxStyleRepository::FamilyNames()[family]);
            sheetNames.insert(sheet->Name());
            for (TcxStyleElement element : ElementsOf(kind)) {
                const TcxStyle* style = sheet->Style(element);
                ASSERT_NE(style, nullptr)
                    << sheet->Name().toStdString() << " " << ElementName(element).toStdString();
                EXPECT_TRUE(style->Color.isValid());
                // Every style a sheet uses is the repository's, found by its name in any case.
                EXPECT_EQ(repository.GetStyle(style->Name.toUpper()), style);
            }
        }
    EXPECT_EQ(sheetNames.size(), 20);
    const QStringList names = repository.StyleNames();
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), names.size()); // no name twice
    // A family index outside 0 to 3 gives no sheet.
    EXPECT_EQ(repository.Sheet(-1, TcxViewKind::Grid), nullptr);
    EXPECT_EQ(repository.Sheet(4, TcxViewKind::Tree), nullptr);
    EXPECT_EQ(repository.GetStyle(QStringLiteral("NoSuchStyle")), nullptr);
    // Larger type is what sets "Pumpkin (large)" apart.
    EXPECT_GT(repository.Sheet(2, TcxViewKind::Grid)->Style(TcxStyleElement::Content)->Font.pointSize(), 10);
}

TEST(Styles, ElementNamesRoundTrip)
{
    // Goes up to Total inclusive, so Total itself has a name too. The lowercase name must still be
    // found.
    for (int i = 0; i <= int(TcxStyleElement::Total); ++i) {
        TcxStyleElement element{};
        ASSERT_TRUE(ElementFromName(ElementName(TcxStyleElement(i)).toLower(), element));
        EXPECT_EQ(int(element), i);
    }
    TcxStyleElement element{};
    // Close names are not accepted.
    EXPECT_FALSE(ElementFromName(QStringLiteral("Contents"), element));
}

// The schemas' "Styles.*" attributes are written from the published list: it must name every
// style, and nothing else.
TEST(Styles, PublishedListNamesEveryStyle)
{
    // The file is found through the OZY_SOURCE_DIR environment variable. Every backquoted word of
    // letters counts as listed.
    QFile doc(qEnvironmentVariable("OZY_SOURCE_DIR") + QStringLiteral("/docs/view-styles.md"));
    ASSERT_TRUE(doc.open(QIODevice::ReadOnly)) << doc.fileName().toStdString();
    const QString text = QString::fromUtf8(doc.readAll());
    TcxStyleRepository repository;
    QSet<QString> listed;
    static const QRegularExpression quoted(QStringLiteral("`([A-Za-z]+)`"));
    for (auto it = quoted.globalMatch(text); it.hasNext();)
        listed.insert(it.next().captured(1));
    // Every repository style must be listed.
    for (const QString& name : repository.StyleNames())
        EXPECT_TRUE(listed.contains(name)) << name.toStdString() << " is not in docs/view-styles.md";
    const QStringList prefixes = {QStringLiteral("DevExpress"), QStringLiteral("Rose"),
                                  QStringLiteral("Pumpkin"), QStringLiteral("Spruce")};
    // The reverse check covers only listed words longer than a family prefix that start with it.
    // Other backquoted words are not held to be styles.
    for (const QString& name : listed) {
        const bool styleName = std::any_of(prefixes.begin(), prefixes.end(), [&](const QString& prefix) {
            return name.startsWith(prefix) && name.size() > prefix.size();
        });
        if (styleName) {
            EXPECT_NE(repository.GetStyle(name), nullptr)
                << name.toStdString() << " is listed but not a style";
        }
    }
}

namespace {

// A view that records what it was told, and can be made to refuse.
class RecordingView : public QObject, public IcxStyleListener
{
    Q_OBJECT
public:
    // Logs "name:clear" and "name:family", or "name:none" for a null sheet, into the shared log.
    // Setting Fail makes ApplyStyleSheet throw instead.
    RecordingView(QString name, QStringList* log) : m_name(std::move(name)), m_log(log) {}
    // Gives itself as the QObject behind the listener.
    QObject* StyleListenerObject() override { return this; }
    void ClearStyleAssignments() override { m_log->append(m_name + QStringLiteral(":clear")); }
    void ApplyStyleSheet(const TcxStyleSheet* sheet) override
    {
        if (Fail)
            throw std::runtime_error("cannot take the style");
        m_log->append(m_name + u':' + (sheet ? sheet->Family() : QStringLiteral("none")));
    }
    bool Fail = false;

private:
    QString m_name;
    QStringList* m_log;
};

} // namespace

TEST(Styles, ListenersFollowAFamilyChangeFromLastToFirst)
{
    TcxStyleRepository repository;
    TcxStyleListenerList list;
    QStringList log;
    RecordingView a(QStringLiteral("a"), &log), b(QStringLiteral("b"), &log), c(QStringLiteral("c"), &log);
    // Register applies the given sheet at once, without a clear.
    EXPECT_TRUE(list.Register(&a, nullptr));
    EXPECT_TRUE(list.Register(&b, repository.Sheet(0, TcxViewKind::Grid)));
    // The second Register of b is refused and logs nothing.
    EXPECT_FALSE(list.Register(&b, repository.Sheet(0, TcxViewKind::Grid))); // once only
    EXPECT_TRUE(list.Register(&c, nullptr));
    EXPECT_EQ(log, (QStringList{"a:none", "b:DevExpress", "c:none"}));
    log.clear();

    b.Fail = true;
    // With clear set, each view is cleared and then given Rose, from c back to a. b is cleared,
    // throws, and is dropped, so the call reports one dropped view.
    EXPECT_EQ(list.Restyle(repository.Sheet(1, TcxViewKind::Grid), true), 1);
    EXPECT_EQ(log, (QStringList{"c:clear", "c:Rose", "b:clear", "a:clear", "a:Rose"}));
    EXPECT_EQ(list.Count(), 2);
    EXPECT_FALSE(list.Contains(&b));

    log.clear();
    // Without clear, the views only take the Spruce tree sheet, and none is dropped.
    EXPECT_EQ(list.Restyle(repository.Sheet(3, TcxViewKind::Tree), false), 0);
    EXPECT_EQ(log, (QStringList{"c:Spruce", "a:Spruce"}));

    EXPECT_TRUE(list.UnRegister(&a));
    // Unregistering a view that is not in the list returns false.
    EXPECT_FALSE(list.UnRegister(&a));
    EXPECT_EQ(list.Count(), 1);
}

TEST(Styles, DestroyedViewsLeaveTheList)
{
    TcxStyleListenerList list;
    QStringList log;
    auto* view = new RecordingView(QStringLiteral("v"), &log);
    RecordingView kept(QStringLiteral("k"), &log);
    list.Register(view, nullptr);
    list.Register(&kept, nullptr);
    // Deleting the view takes it out of the list, leaving only kept.
    delete view;
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Listener(0), &kept);
    log.clear();
    // A null sheet is passed on as is, logged as "none".
    list.Restyle(nullptr, true);
    EXPECT_EQ(log, (QStringList{"k:clear", "k:none"}));

    RecordingView refusing(QStringLiteral("r"), &log);
    refusing.Fail = true;
    // The refused Register still called ApplyStyleSheet, which threw.
    EXPECT_FALSE(list.Register(&refusing, nullptr)); // a view that cannot take the sheet is not kept
    EXPECT_EQ(list.Count(), 1);
}

#include "StylesTest.moc"
