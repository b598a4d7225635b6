#pragma once
// TDevExpressModule: the view builder's module object (global DevExpress). For now it holds
// what the layout views, dialogs and building routines read: the layout look-and-feels,
// the editors' default style from the settings file and the shared bar manager.

#include "platform/widgets/BarManager.h"
#include "platform/widgets/EditProperties.h"
#include "platform/widgets/LayoutControl.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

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

    // shared with the styles work
    QString DefaultIME;
    std::function<da::TDADataSource*(const QString& logicalName)> OnGetDataSource;
    std::function<void(QObject* item, TcxCustomEditProperties* properties, da::TDAField* field,
                       da::TDADataSource* dataSource, const QStringList& lines)>
        OnPropertiesBuilt;

    // Data-aware editors and edit forms ---------------------------------------------------
    // The data-aware editor class of an editor kind ("Properties"), ignoring case; the text
    // edit for an empty or unknown kind.
    TcxCustomEditClass GetDBControlClass(const QString& EditType) const;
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

private:
    void ReadSettings();
    void WriteSettings();

    TdxLayoutLookAndFeel* m_page;
    TdxLayoutLookAndFeel* m_pageEmbed;
    TdxLayoutLookAndFeel* m_dialog;
    TdxLayoutLookAndFeel* m_toolbar;
    TdxLayoutLookAndFeel* m_webFeel;
    TcxEditStyleController m_editStyle;
    QPointer<TdxBarManager> m_barManager;
    TdxBarManager* m_fallbackBarManager;
};

extern TDevExpressModule* DevExpress;

// Unit start-up: creates DevExpress (owned by the application object); shut-down frees it.
void InitializeApp_DevExpress();
void FinalizeApp_DevExpress();
