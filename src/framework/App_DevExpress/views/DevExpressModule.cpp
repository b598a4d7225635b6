/*
 * Keeps the application-wide look of the module's views: five layout look-and-feels, a fallback
 * bar manager, the edit font and colours, the grid style, the skin and the default input method.
 * These are read from the INI file's section at construction and written back at destruction.
 * Grid, tree and pivot views register as style listeners and receive a new sheet whenever SetStyle
 * changes the style index. The build hooks are chained so that each added handler runs after the
 * earlier ones. InitializeApp_DevExpress creates the global instance once, and
 * FinalizeApp_DevExpress deletes it.
 */
#include "framework/App_DevExpress/views/DevExpressModule.h"

#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/Logger.h"
#include "platform/widgets/controls/ExportDialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QPalette>
#include <QTableView>
#include <QTreeView>

// The global instance, created by InitializeApp_DevExpress under the application object and
// deleted by FinalizeApp_DevExpress.
TDevExpressModule* DevExpress = nullptr;

namespace {

// The INI section that ReadSettings and WriteSettings use.
const QString kSection = QStringLiteral("DevExpress");

using gui::ColorFromTColor;
using gui::TColorFromColor;

} // namespace

// All objects created here are children of the module. ReadSettings comes last because it installs
// the skin and the edit style through the applier created just before it.
TDevExpressModule::TDevExpressModule(QObject* owner) : QObject(owner)
{
    m_page = new TdxLayoutLookAndFeel(this, QStringLiteral("dxLayoutPage"));
    m_page->SetRootOffset(8);
    m_page->SetGroupOffset(8);
    m_page->SetItemSpacing(6);
    m_page->SetGroupCaptionFont(QStringLiteral("Tahoma"), true);

    m_pageEmbed = new TdxLayoutLookAndFeel(this, QStringLiteral("dxLayoutPageEmbed"));
    m_pageEmbed->SetRootOffset(0);
    m_pageEmbed->SetGroupOffset(8);
    m_pageEmbed->SetItemSpacing(6);
    m_pageEmbed->SetGroupCaptionFont(QStringLiteral("Tahoma"), true);

    m_dialog = new TdxLayoutLookAndFeel(this, QStringLiteral("dxLayoutDialog"));
    m_dialog->SetRootOffset(6);
    m_dialog->SetGroupOffset(4);
    m_dialog->SetItemSpacing(4);
    m_dialog->SetCaptionSpacing(4);

    m_toolbar = new TdxLayoutLookAndFeel(this, QStringLiteral("dxLayoutFeelToolbar"));
    m_toolbar->SetRootOffset(0);
    m_toolbar->SetGroupOffset(0);
    m_toolbar->SetItemSpacing(2);
    m_toolbar->SetCaptionSpacing(2);

    m_webFeel = new TdxLayoutLookAndFeel(this, QStringLiteral("dxLayoutWebFeel"));
    m_webFeel->SetStyle(lsWeb);
    m_webFeel->SetGroupCaptionFont(QStringLiteral("Tahoma"), true);

    // ActiveBarManager returns this manager while no other bar manager is set.
    m_fallbackBarManager = new TdxBarManager(this);
    m_fallbackBarManager->setObjectName(QStringLiteral("BarManager"));

    m_gridListeners = new gui::TcxStyleListenerList(this);
    m_treeListeners = new gui::TcxStyleListenerList(this);
    m_pivotListeners = new gui::TcxStyleListenerList(this);
    m_editStyleApplier = new TcxEditStyleApplier(this);
    ReadSettings();
}

TDevExpressModule::~TDevExpressModule()
{
    // WriteSettings must not throw out of the destructor. A failure is logged at info level when a
    // logger exists and is otherwise dropped.
    try {
        WriteSettings();
    } catch (const std::exception& e) {
        if (AppCore && AppCore->Logger())
            AppCore->Logger()->Write(QString::fromUtf8(e.what()), mtInfo, 0);
    }
}

TdxBarManager* TDevExpressModule::ActiveBarManager() const
{
    return m_barManager ? m_barManager.data() : m_fallbackBarManager;
}

void TDevExpressModule::ReadSettings()
{
    QString name = QStringLiteral("宋体");
    int size = 10;
    // Without a QApplication there is no GUI palette to read, so black is the default text colour.
    QColor color = qobject_cast<QApplication*>(QCoreApplication::instance())
                       ? QApplication::palette().color(QPalette::WindowText)
                       : QColor(Qt::black);
    QColor focused = ColorFromTColor(16772812);
    int gridStyle = -1;
    int skinIndex = 99;
    if (AppCore && AppCore->IniFile()) {
        const rtl::TIniFile* ini = AppCore->IniFile();
        name = ini->ReadString(kSection, QStringLiteral("FontName"), name);
        size = ini->ReadInteger(kSection, QStringLiteral("FontSize"), size);
        color =
            ColorFromTColor(ini->ReadInteger(kSection, QStringLiteral("FontColor"), TColorFromColor(color)));
        focused = ColorFromTColor(
            ini->ReadInteger(kSection, QStringLiteral("FocusedColor"), TColorFromColor(focused)));
        // The row colours keep their current member values as defaults when the file lacks the
        // keys.
        m_oddRowColor = ini->ReadInteger(kSection, QStringLiteral("OddRowColor"), m_oddRowColor);
        m_evenRowColor = ini->ReadInteger(kSection, QStringLiteral("EvenRowColor"), m_evenRowColor);
        gridStyle = ini->ReadInteger(kSection, QStringLiteral("GridStyle"), gridStyle);
        skinIndex = ini->ReadInteger(kSection, QStringLiteral("SkinIndex"), skinIndex);
        m_defaultIME = ini->ReadString(kSection, QStringLiteral("DefaultIME"), QString());
    }
    // Windows face names reach the Linux faces through fontconfig; the CJK family keeps
    // Chinese text in a real Chinese face whatever the name resolves to.
    QFont font;
    font.setFamilies({name, QStringLiteral("Noto Sans CJK SC")});
    // A size of zero or less falls back to 10.
    font.setPointSize(size > 0 ? size : 10);
    m_editStyle.Font = font;
    m_editStyle.FontColor = color;
    m_editStyle.FocusedColor = focused;

    const QStringList installed = InstalledInputMethods();
    // A stored input method that is not detected (compared ignoring case), including an empty one,
    // is replaced by the first detected one. When nothing is detected, the stored name stays.
    if (!installed.isEmpty() && !installed.contains(m_defaultIME, Qt::CaseInsensitive))
        m_defaultIME = installed.first();

    m_gridStyle = gridStyle; // no listener yet: nothing to restyle
    // SetSkinIndex stores the index that ApplySkin returns, not necessarily the one read.
    SetSkinIndex(skinIndex);
    ApplyEditStyle();
}

void TDevExpressModule::WriteSettings()
{
    if (!AppCore || !AppCore->IniFile())
        return;
    rtl::TIniFile* ini = AppCore->IniFile();
    // Only the first font family is saved, so the CJK family added on read is not stored.
    // FocusedColor, OddRowColor and EvenRowColor are read but not written here.
    ini->WriteString(kSection, QStringLiteral("FontName"), m_editStyle.Font.families().value(0));
    ini->WriteInteger(kSection, QStringLiteral("FontSize"), m_editStyle.Font.pointSize());
    ini->WriteInteger(kSection, QStringLiteral("FontColor"), TColorFromColor(m_editStyle.FontColor));
    ini->WriteInteger(kSection, QStringLiteral("GridStyle"), m_gridStyle);
    ini->WriteInteger(kSection, QStringLiteral("SkinIndex"), m_skinIndex);
    ini->WriteString(kSection, QStringLiteral("DefaultIME"), m_defaultIME);
}

// ---- Settings, styles, skins and export ------------------------------------------------------

namespace {

// A listener without a recorded kind is treated as a grid view.
gui::TcxViewKind KindOf(const std::map<const gui::IcxStyleListener*, gui::TcxViewKind>& kinds,
                        const gui::IcxStyleListener* listener)
{
    const auto it = kinds.find(listener);
    return it == kinds.end() ? gui::TcxViewKind::Grid : it->second;
}

} // namespace

// The same index does nothing. Each grid listener gets the sheet for the kind it registered with;
// all tree listeners share one sheet, and all pivot listeners share another.
void TDevExpressModule::SetStyle(int index)
{
    if (index == m_gridStyle)
        return;
    m_gridStyle = index;
    m_gridListeners->Restyle(
        [this](gui::IcxStyleListener* l) {
            return m_styleRepository.Sheet(m_gridStyle, KindOf(m_gridKinds, l));
        },
        true);
    m_treeListeners->Restyle(GetTreeStyle(), false);
    m_pivotListeners->Restyle(GetPivotStyle(), true);
}

const gui::TcxStyleSheet* TDevExpressModule::GetGridStyle() const
{
    return m_styleRepository.Sheet(m_gridStyle, gui::TcxViewKind::Grid);
}
const gui::TcxStyleSheet* TDevExpressModule::GetBandStyle() const
{
    return m_styleRepository.Sheet(m_gridStyle, gui::TcxViewKind::Band);
}
const gui::TcxStyleSheet* TDevExpressModule::GetCardStyle() const
{
    return m_styleRepository.Sheet(m_gridStyle, gui::TcxViewKind::Card);
}
const gui::TcxStyleSheet* TDevExpressModule::GetPivotStyle() const
{
    return m_styleRepository.Sheet(m_gridStyle, gui::TcxViewKind::Pivot);
}
const gui::TcxStyleSheet* TDevExpressModule::GetTreeStyle() const
{
    return m_styleRepository.Sheet(m_gridStyle, gui::TcxViewKind::Tree);
}

const gui::TcxStyle* TDevExpressModule::GetStyle(const QString& styleName) const
{
    return m_styleRepository.GetStyle(styleName);
}

// Null and already registered listeners are ignored, so a second registration cannot change a
// view's kind. A new listener receives the current sheet at once.
void TDevExpressModule::RegisterGridStyleListener(gui::IcxStyleListener* listener, gui::TcxViewKind kind)
{
    if (!listener || m_gridListeners->Contains(listener))
        return;
    m_gridKinds[listener] = kind;
    m_gridListeners->Register(listener, m_styleRepository.Sheet(m_gridStyle, kind));
}

void TDevExpressModule::RegisterTreeStyleListener(gui::IcxStyleListener* listener)
{
    m_treeListeners->Register(listener, GetTreeStyle());
}

void TDevExpressModule::RegisterPivotStyleListener(gui::IcxStyleListener* listener)
{
    m_pivotListeners->Register(listener, GetPivotStyle());
}

// Only a listener that was actually registered goes further. Its kind is looked up before its map
// entry is erased, so the sheet it gets once more matches its kind.
void TDevExpressModule::UnRegisterGridStyleListener(gui::IcxStyleListener* listener)
{
    if (!m_gridListeners->UnRegister(listener))
        return;
    const gui::TcxViewKind kind = KindOf(m_gridKinds, listener);
    m_gridKinds.erase(listener);
    try {
        listener->ApplyStyleSheet(m_styleRepository.Sheet(m_gridStyle, kind));
    } catch (const std::exception&) {
        // It has left the list already; a view that cannot take the sheet keeps its look.
    }
}

void TDevExpressModule::UnRegisterTreeStyleListener(gui::IcxStyleListener* listener)
{
    m_treeListeners->UnRegister(listener);
}

void TDevExpressModule::UnRegisterPivotStyleListener(gui::IcxStyleListener* listener)
{
    m_pivotListeners->UnRegister(listener);
}

void TDevExpressModule::FillSkinNames(rtl::TStrings& list) const
{
    TcxSkins::FillSkinNames(list);
}

void TDevExpressModule::SetSkinIndex(int index)
{
    // ApplySkin receives null when the application is not a QApplication.
    m_skinIndex = TcxSkins::ApplySkin(qobject_cast<QApplication*>(QCoreApplication::instance()), index);
}

void TDevExpressModule::ApplyEditStyle()
{
    m_editStyleApplier->SetFont(m_editStyle.Font);
    m_editStyleApplier->SetFontColor(m_editStyle.FontColor);
    m_editStyleApplier->SetFocusedColor(m_editStyle.FocusedColor);
    // The font and colours are set before Install, so the installed style uses the values just
    // read.
    m_editStyleApplier->Install();
}

// Collects names from QT_IM_MODULE, GTK_IM_MODULE and the "@im=" part of XMODIFIERS, in that
// order. Names are trimmed, empty ones are skipped, and duplicates are dropped ignoring case. For
// example, fcitx, FCITX and "@im=ibus" give [fcitx, ibus].
QStringList TDevExpressModule::InstalledInputMethods()
{
    QStringList names;
    auto add = [&names](const QString& name) {
        const QString n = name.trimmed();
        if (!n.isEmpty() && !names.contains(n, Qt::CaseInsensitive))
            names << n;
    };
    add(qEnvironmentVariable("QT_IM_MODULE"));
    add(qEnvironmentVariable("GTK_IM_MODULE"));
    const QString xmodifiers = qEnvironmentVariable("XMODIFIERS"); // "@im=fcitx"
    const int at = xmodifiers.indexOf(QLatin1String("@im="));
    // mid(at + 4) skips "@im=", and section() cuts the name at any further "@" modifier.
    if (at >= 0)
        add(xmodifiers.mid(at + 4).section(u'@', 0, 0));
    return names;
}

// Each call wraps the current hook, so handlers run in the order they were chained. A null handler
// only adds a wrapper that calls the earlier hooks.
void TDevExpressModule::ChainOnGridViewBuilt(std::function<void(QObject*)> handler)
{
    OnGridViewBuilt = [previous = OnGridViewBuilt, handler](QObject* view) {
        if (previous)
            previous(view);
        if (handler)
            handler(view);
    };
}

void TDevExpressModule::ChainOnTreeViewBuilt(std::function<void(QObject*)> handler)
{
    OnTreeViewBuilt = [previous = OnTreeViewBuilt, handler](QObject* tree) {
        if (previous)
            previous(tree);
        if (handler)
            handler(tree);
    };
}

void TDevExpressModule::ChainOnPropertiesBuilt(
    std::function<void(QObject*, TcxCustomEditProperties*, da::TDAField*, da::TDADataSource*,
                       const QStringList&)>
        handler)
{
    OnPropertiesBuilt = [previous = OnPropertiesBuilt,
                         handler](QObject* item, TcxCustomEditProperties* properties, da::TDAField* field,
                                  da::TDADataSource* source, const QStringList& attributes) {
        if (previous)
            previous(item, properties, field, source, attributes);
        if (handler)
            handler(item, properties, field, source, attributes);
    };
}

// Returns the chosen file name, or an empty string when the dialog is cancelled. Groups are
// expanded except in an Excel export with collapseExcel set.
QString TDevExpressModule::ExportWithDialog(const gui::IExportSource& source, const QString& defaultName,
                                            bool collapseExcel)
{
    TExportDialog dialog;
    dialog.SetFileName(defaultName.isEmpty() ? source.Caption() : defaultName);
    if (!dialog.Execute())
        return QString();
    gui::TExportOptions options;
    // For example, ExportGrid with an Excel choice collapses groups, while ExportPivot with an
    // Excel choice keeps them expanded.
    options.ExpandGroups = !(collapseExcel && dialog.Format() == gui::TExportFormat::Excel);
    gui::ExportTo(dialog.Format(), source, dialog.FileName(), options);
    return dialog.FileName();
}

QString TDevExpressModule::ExportGrid(const gui::IExportSource& source, bool ShowDialog,
                                      const QString& DefaultFileName)
{
    // The dialog is skipped only when a default name is given and no dialog is requested. The file
    // is then written as xlsx under the name ExportFileName derives for the Excel format.
    if (ShowDialog || DefaultFileName.isEmpty())
        return ExportWithDialog(source, DefaultFileName, true);
    const QString fileName = gui::ExportFileName(DefaultFileName, gui::TExportFormat::Excel);
    gui::ExportToXlsx(source, fileName, {true});
    return fileName;
}

// Column widths come from the header of a table or tree view. Other views export with an empty
// width list. A missing view or model gives an empty result without exporting.
QString TDevExpressModule::ExportGrid(QAbstractItemView* view, bool ShowDialog,
                                      const QString& DefaultFileName)
{
    if (!view || !view->model())
        return QString();
    gui::TItemModelExportSource source(view->model(), view->windowTitle());
    std::vector<int> widths;
    QHeaderView* header = nullptr;
    if (auto* table = qobject_cast<QTableView*>(view))
        header = table->horizontalHeader();
    else if (auto* tree = qobject_cast<QTreeView*>(view))
        header = tree->header();
    if (header)
        for (int c = 0; c < view->model()->columnCount(); ++c)
            widths.push_back(header->sectionSize(c));
    source.SetColumnWidths(widths);
    return ExportGrid(source, ShowDialog, DefaultFileName);
}

// Pivot and tree-list exports always show the dialog and keep groups expanded.
QString TDevExpressModule::ExportPivot(const gui::IExportSource& source)
{
    return ExportWithDialog(source, QString(), false);
}

QString TDevExpressModule::ExportTreeList(const gui::IExportSource& source)
{
    return ExportWithDialog(source, QString(), false);
}

// ---- end of settings, styles, skins and export ------------------------------------------------

void InitializeApp_DevExpress()
{
    // A second call keeps the existing module.
    if (!DevExpress)
        DevExpress = new TDevExpressModule(QCoreApplication::instance());
}

void FinalizeApp_DevExpress()
{
    // Deleting the module runs its destructor, which writes the settings back. The pointer is
    // cleared so that a later InitializeApp_DevExpress creates a new module.
    delete DevExpress;
    DevExpress = nullptr;
}
