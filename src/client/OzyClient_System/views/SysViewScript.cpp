/*
 * Shows the script table as a grid on the left and a data-bound Pascal editor on the right, split
 * between them, with a compile action. BuildControls makes the editor and lexer, BuildView makes
 * the data and binds the editor to its "Script" field, and BuildActions adds the compile action.
 * BuildView uses m_editor without a check, so BuildControls must have run before it. Compiling
 * saves the record first, then compiles the stored text into a program object that the view keeps.
 */
#include "client/OzyClient_System/views/SysViewScript.h"

#include "client/OzyClient_System/SystemData.h"
#include "client/OzyClient_System/views/DBCodeEdit.h"
#include "client/OzyClient_System/views/PascalHighlighter.h"

#include "framework/App_Common/Action.h"
#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/Logger.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"
#include "framework/App_PaxCompiler/PaxCompiler.h"

#include "platform/pascal/Program.h"
#include "platform/widgets/layout/LayoutControl.h"

#include "client/OzyClient_System/views/Qsci.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QPalette>

namespace {

// The starting width. The minimum is a quarter of it, 200 pixels.
constexpr int kEditorWidth = 800;
constexpr int kRightEdge = 80;

void SetEditorLook(TDBCodeEdit* AEditor)
{
    AEditor->resize(kEditorWidth, AEditor->height());
    AEditor->setMinimumWidth(kEditorWidth / 4);
    AEditor->setPaper(Qt::black);
    AEditor->setColor(Qt::white);
    AEditor->setCaretForegroundColor(Qt::white);
    // The active line keeps the editor's background under a navy band.
    AEditor->setCaretLineVisible(true);
    // Navy, that is RGB 0, 0, 128.
    AEditor->setCaretLineBackgroundColor(QColor(0, 0, 128));
    // A fixed silver edge: QScintilla's edge never moves with the mouse.
    AEditor->setEdgeMode(QsciScintilla::EdgeLine);
    // The edge line sits at column 80.
    AEditor->setEdgeColumn(kRightEdge);
    AEditor->setEdgeColor(QColor(192, 192, 192));
    AEditor->setExtraAscent(0);
    AEditor->setExtraDescent(0);
    // Line numbers only: no symbol margin, so no marks for modified lines.
    // 11 pixels high, given in points: the editor sizes its styles by point size only, and a
    // pixel-sized font draws the numbers as dots.
    QFont gutter(QStringLiteral("Courier New"));
    // Points are pixels × 72 / dpi. At 96 dpi, 11 × 72 / 96 = 8.25 points, which is 11 pixels.
    gutter.setPointSizeF(11.0 * 72.0 / AEditor->logicalDpiY());
    AEditor->setMarginType(0, QsciScintilla::NumberMargin);
    AEditor->setMarginLineNumbers(0, true);
    AEditor->setMarginsFont(gutter);
    // Wide enough for five digits plus 6 pixels of padding.
    AEditor->setMarginWidth(0, QFontMetrics(gutter).horizontalAdvance(QStringLiteral("00000")) + 6);
    // Width 0 hides the symbol margin.
    AEditor->setMarginWidth(1, 0);
    // After the lexer, whose black paper would reach the gutter too.
    AEditor->setMarginsBackgroundColor(QApplication::palette().color(QPalette::Button));
    AEditor->setMarginsForegroundColor(QApplication::palette().color(QPalette::WindowText));
}

} // namespace

TSysViewScript::TSysViewScript(QObject* AOwner) : TTableGridDataView(AOwner) {}

TSysViewScript::~TSysViewScript() = default;

void TSysViewScript::BuildView()
{
    TTableGridDataView::BuildView();
    // Owned by the view through its Qt parent.
    m_scriptData = new TSysDataScript(this);
    SetInserting(true);
    SetEditing(true);
    SetDeleting(true);
    // AutoEdit lets the editor's call to Edit start an edit as soon as the user types.
    SetAutoEdit(true);
    SetViewData(m_scriptData);
    m_program = std::make_unique<pascal::Program>();
    // Each setter reloads the text; the field's value appears only after the second call, once
    // both the source and the field are known.
    m_editor->SetDataSource(m_scriptData->Source());
    m_editor->SetDataField(QStringLiteral("Script"));
}

void TSysViewScript::BuildControls()
{
    TTableGridDataView::BuildControls();
    // A second call keeps the existing editor instead of adding another one to the layout.
    if (m_editor)
        return;
    m_editor = new TDBCodeEdit(this);
    m_editor->setObjectName(QStringLiteral("ScriptEditor"));
    // The lexer's parent is the editor, so it is freed with it.
    m_lexer = GetPascalHighlighter()->CreateLexer(m_editor);
    m_editor->setLexer(m_lexer);
    SetEditorLook(m_editor);

    TdxLayoutGroup* content = ContentGroup();
    content->SetLayoutDirection(ldHorizontal);
    GridLayoutItem()->SetAlignHorz(ahLeft);
    // The splitter sits between the grid, kept to the left at its own width, and the editor, which
    // fills the rest.
    content->CreateSplitter();
    TdxLayoutItem* editorItem = content->CreateItem(m_editor);
    editorItem->SetAlignHorz(ahClient);
    editorItem->SetAlignVert(avClient);
    editorItem->SetShowCaption(false);
}

void TSysViewScript::BuildActions()
{
    TTableGridDataView::BuildActions();
    // A second call does not add a second compile action.
    if (m_compileAction)
        return;
    m_compileAction = BuildAction(
        QStringLiteral("编译"), QStringLiteral("compile"), QStringLiteral("编译"), nullptr,
        [this](QObject*) { CompileCurrentScript(); }, QKeySequence(), BTN_SHOWCAPTION);
}

void TSysViewScript::CompileCurrentScript()
{
    if (!m_scriptData)
        return;
    // Saving first makes the compiled text the stored one. AsString reads the current record.
    m_scriptData->Save();
    if (!CompileScript(m_scriptData->AsString(QStringLiteral("Script")), m_program.get(), nullptr))
        RaiseCompileErrors(*m_program);
    // The success note is written only when AppCore and its logger both exist.
    if (AppCore && AppCore->Logger())
        AppCore->Logger()->Write(QStringLiteral("编译通过."), mtInfo, 0);
}
