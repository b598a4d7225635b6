// The module's data-aware editors and edit forms: editor classes by kind, editors built from
// field attributes, forms laid out in rows and sections.

#include "framework/App_DAModel/CustomData.h"
#include "framework/App_DevExpress/views/BuildAttributes.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"
#include "platform/gui/Colors.h"

#include "platform/dataaccess/DADataSource.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DAField.h"
#include "platform/rtl/SysUtils.h"
#include "platform/widgets/dbeditors/DBCustomEdit.h"
#include "platform/widgets/dbeditors/DBEditClasses.h"
#include "platform/widgets/dbeditors/DBEditSupport.h"

#include <QApplication>
#include <QHash>
#include <QPalette>

#include <cmath>

namespace {

// Form editors are 1.8 times as wide as the grid's text columns.
int DefaultEditorWidth(int textColumnWidth)
{
    // For example, a text column width of 100 gives 180, and 55 gives 99 (98.99 rounded).
    return int(std::lround(1.8 * textColumnWidth));
}

// A Boolean attribute: its value when it is Boolean text, else `def`.
bool BoolAttribute(const da::TDAAttributes& attributes, const QString& name, bool def)
{
    bool value = def;
    return rtl::TryStrToBool(attributes.Values(name).trimmed(), value) ? value : def;
}

} // namespace

TcxCustomEditClass TDevExpressModule::GetDBControlClass(const QString& EditType) const
{
    // An unknown or empty edit-type name gives the text-edit class.
    return DBEditClassOf(EditKindFromName(EditType).value_or(TcxEditKind::TextEdit));
}

// The "Properties" attribute names the edit type. Only a Boolean field without one gets
// "CheckBox". Any other field without one gives an empty name, which GetDBControlClass turns into
// a text edit.
QString TDevExpressModule::FieldEditType(const da::TDAField* field)
{
    if (!field)
        return {};
    const QString editType = field->CustomAttributes().Values(QStringLiteral("Properties")).trimmed();
    if (editType.isEmpty() && field->DataType() == da::TDADataType::datBoolean)
        return QStringLiteral("CheckBox");
    return editType;
}

TcxCustomEdit* TDevExpressModule::FindDBControl(QObject* ARoot, const QString& AFieldName) const
{
    if (!ARoot)
        return nullptr;
    // Searches depth-first: each child is checked, then its descendants, before the next child.
    // The first match in that order wins, and field names are compared ignoring case.
    for (QObject* child : ARoot->children()) {
        if (auto* edit = qobject_cast<TcxCustomEdit*>(child))
            if (edit->DataBinding()->DataField().compare(AFieldName, Qt::CaseInsensitive) == 0)
                return edit;
        if (TcxCustomEdit* found = FindDBControl(child, AFieldName))
            return found;
    }
    return nullptr;
}

TcxCustomEdit* TDevExpressModule::BuildFormEditor(da::TDADataSource* ADataSource, da::TDAField* ADAField,
                                                  QObject* AOwner, int AEditorWidth)
{
    Q_ASSERT(ADAField);
    const da::TDAAttributes& attributes = ADAField->CustomAttributes();
    // An AOwner that is not a widget reaches Create as null.
    TcxCustomEdit* edit = GetDBControlClass(FieldEditType(ADAField))->Create(qobject_cast<QWidget*>(AOwner));
    edit->SetDataSource(ADataSource);
    edit->SetDataField(ADAField->Name());

    // "ControlWidth", when present, wins over AEditorWidth, and its non-integer text falls back to
    // the default width, not to AEditorWidth. With a text column width of 100, "abc" gives 180; an
    // absent attribute with AEditorWidth 0 also gives 180.
    int width = 0;
    const QString controlWidth = attributes.Values(QStringLiteral("ControlWidth"));
    if (!controlWidth.isEmpty())
        width = rtl::StrToIntDef(controlWidth.trimmed(), DefaultEditorWidth(TextColumnWidth()));
    else
        width = AEditorWidth > 0 ? AEditorWidth : DefaultEditorWidth(TextColumnWidth());
    // The minimum width keeps the layout from squeezing the editor. The height stays the editor's
    // preferred height.
    edit->setMinimumWidth(width);
    edit->resize(width, edit->sizeHint().height());

    if (edit->Kind() == TcxEditKind::CheckBox)
        edit->SetTransparent(true);

    // Tab reaches an editable editor: "Options.Focusing" decides when it is Boolean text, else
    // "Options.Editing" when it is, else the editor is a tab stop. (Read literally, a field
    // without attributes would never be one, and a read-only field with any attribute would.)
    bool tabStop = BoolAttribute(attributes, QStringLiteral("Options.Editing"), true);
    tabStop = BoolAttribute(attributes, QStringLiteral("Options.Focusing"), tabStop);
    edit->SetTabStop(tabStop);

    // Properties are filled from the field's attributes first; ApplyProperties then puts them into
    // effect on the editor.
    BuildProperties(edit, edit->Properties(), ADAField, ADataSource);
    edit->ApplyProperties();

    if (attributes.Count() > 0) {
        edit->SetStyleColors(gui::SchemaColor(attributes.Values(QStringLiteral("Style.Color"))),
                             gui::SchemaColor(attributes.Values(QStringLiteral("Style.TextColor"))));
        QFont font = edit->font();
        bool changed = false;
        if (attributes.IndexOfName(QStringLiteral("Style.TextStyle.fsBold")) >= 0) {
            font.setBold(BoolAttribute(attributes, QStringLiteral("Style.TextStyle.fsBold"), false));
            changed = true;
        }
        if (attributes.IndexOfName(QStringLiteral("Style.Font.Size")) >= 0) {
            // A size that is not an integer becomes 14, and zero or a negative size becomes 1. For
            // example, "0" gives 1.
            font.setPointSize(std::max(
                1, rtl::StrToIntDef(attributes.Values(QStringLiteral("Style.Font.Size")).trimmed(), 14)));
            changed = true;
        }
        const QString fontName = attributes.Values(QStringLiteral("Style.Font.Name")).trimmed();
        if (!fontName.isEmpty()) {
            font.setFamily(fontName);
            changed = true;
        }
        if (changed)
            edit->setFont(font);
    }
    return edit;
}

// Lays out the named fields in order. A non-empty "BandCaption" opens a new captioned section in
// AGroup. A field starts a new borderless horizontal row when there is no row yet or when its
// "BeginsLayer" holds; otherwise it joins the current row. The default for BeginsLayer comes from
// the table's attributes and is true when they do not set it.
void TDevExpressModule::BuildFormView2(TdxLayoutGroup* AGroup, da::TDADataSource* ADataSource,
                                       const QStringList& AFields, int AControlWidth, bool ACaptionAlignTop)
{
    Q_ASSERT(AGroup && ADataSource && ADataSource->DataTable());
    da::TDADataTable* table = ADataSource->DataTable();
    const da::TDAAttributes& tableAttributes = table->CustomAttributes();
    bool defaultBeginsLayer = true;
    int formControlWidth = 0;
    buildattr::TViewSettings settings;
    settings.DefaultBeginsLayer = &defaultBeginsLayer;
    settings.FormControlWidth = &formControlWidth;
    buildattr::ApplyViewAttributes(tableAttributes, settings, QStringLiteral("(BuildFormView)"));
    // A positive AControlWidth wins over the table's "FormControlWidth". When neither is set the
    // width stays 0, and BuildFormEditor falls back to its default.
    if (AControlWidth <= 0)
        AControlWidth = formControlWidth;

    TdxLayoutControl* container = AGroup->Container();
    if (container)
        container->BeginUpdate();
    // This guard calls EndUpdate on every way out of the method, including an exception thrown in
    // the loop.
    struct TEndUpdate
    {
        TdxLayoutControl* control;
        ~TEndUpdate()
        {
            if (control)
                control->EndUpdate();
        }
    } endUpdate{container};

    TdxLayoutGroup* section = nullptr;
    TdxLayoutGroup* row = nullptr;
    for (const QString& name : AFields) {
        da::TDAField* field = table->FieldByName(name.trimmed());
        const da::TDAAttributes& attributes = field->CustomAttributes();
        const QString bandCaption = attributes.Values(QStringLiteral("BandCaption"));
        if (!bandCaption.isEmpty()) {
            section = AGroup->CreateGroup(bandCaption);
            // A new section always starts a new row, so a row never spans two sections.
            row = nullptr;
        }
        if (!row || BoolAttribute(attributes, QStringLiteral("BeginsLayer"), defaultBeginsLayer)) {
            row = (section ? section : AGroup)->CreateGroup();
            row->SetShowBorder(false);
            row->SetLayoutDirection(ldHorizontal);
        }
        TcxCustomEdit* edit = BuildFormEditor(ADataSource, field, AGroup, AControlWidth);
        // The caption is the field's display label followed by a colon, for example "Name:".
        TdxLayoutItem* item = row->CreateItem(edit, field->DisplayLabel() + QLatin1Char(':'));
        if (BoolAttribute(attributes, QStringLiteral("AlignHorz"), false))
            item->SetAlignHorz(ahClient);
        item->SetAlignVert(avCenter);
        if (ACaptionAlignTop)
            item->SetCaptionLayout(clTop);
    }
}

void TDevExpressModule::BuildFormView(TdxLayoutGroup* AGroup, TCustomData* ACustomData,
                                      const QString& AFields)
{
    Q_ASSERT(ACustomData);
    da::TDADataTable* table = ACustomData->Table();
    // Field lists are separated by semicolons, with empty entries dropped. The first non-empty
    // source wins: AFields, then the table's "FormEditFields", then every visible field in table
    // order. BuildFormView2 trims each name.
    QStringList fields = AFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (fields.isEmpty())
        fields = table->CustomAttributes()
                     .Values(QStringLiteral("FormEditFields"))
                     .split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (fields.isEmpty())
        for (int i = 0; i < table->FieldCount(); ++i)
            if (table->Fields(i)->Visible())
                fields.append(table->Fields(i)->Name());
    // BuildFormView2 reads the table's "FormControlWidth" when it is given no width.
    BuildFormView2(AGroup, ACustomData->Source(), fields, 0, false);
}
