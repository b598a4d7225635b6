/*
 * Settings page for the font, colour and size of the main window and editors, the grid style
 * family and the skin. DoInitView builds the combo boxes inside a layout control. DoViewShow fills
 * them from the DevExpress module and the main window's current font, then sets m_filled. Apply
 * runs from the save button and again when the view hides, and writes the choices back to the
 * module and the main window. It does nothing until DoViewShow has run once. The colour combo
 * stores each entry's colour under kColorRole, and m_color holds the last colour picked.
 */
#include "framework/App_DevOptions/views/OptionSetForm.h"

#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/views/MainView.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"

#include "platform/rtl/Strings.h"
#include "platform/rtl/ui/ModalSeam.h"
#include "platform/widgets/controls/Button.h"
#include "platform/widgets/layout/LayoutControl.h"

#include <QColorDialog>
#include <QComboBox>
#include <QFontComboBox>
#include <QPixmap>
#include <QVBoxLayout>

namespace {

// SelectedColor and SelectColor read an entry's colour under this role. The "自定义..." entry has no
// value here, which is how ColorActivated recognises it.
constexpr int kColorRole = Qt::UserRole + 1;

// The sixteen basic colours, named as the user reads them.
constexpr std::pair<const char*, QRgb> kNamedColors[] = {
    {"黑色", 0xff000000},   {"褐红色", 0xff800000}, {"绿色", 0xff008000},   {"橄榄色", 0xff808000},
    {"藏青色", 0xff000080}, {"紫色", 0xff800080},   {"深青色", 0xff008080}, {"灰色", 0xff808080},
    {"银色", 0xffc0c0c0},   {"红色", 0xffff0000},   {"亮绿色", 0xff00ff00}, {"黄色", 0xffffff00},
    {"蓝色", 0xff0000ff},   {"紫红色", 0xffff00ff}, {"青色", 0xff00ffff},   {"白色", 0xffffffff},
};
// SelectColor removes every flagged entry first, so there is at most one such entry at a time.
constexpr int kCustomRole = Qt::UserRole + 2; // an entry made for a colour without a name
const QString kCjkFamily = QStringLiteral("Noto Sans CJK SC");

QIcon Swatch(const QColor& color)
{
    QPixmap pixmap(16, 12);
    pixmap.fill(color);
    return QIcon(pixmap);
}

// Entry 0 means no style family and entry i+1 means family i, so callers shift the index by one in
// both directions.
QStringList GridStyleNames()
{
    return {QStringLiteral("无"), QStringLiteral("普通"), QStringLiteral("玫瑰"), QStringLiteral("南瓜"),
            QStringLiteral("云杉")};
}

} // namespace

// Falls back in steps: a null window gives a default TMainWindowFont. A pixel-sized font is
// converted at 72/96, so 16 px becomes 12 pt. If there is still no size, 10 is used.
TMainWindowFont ReadMainWindowFont(const QWidget* AWindow)
{
    TMainWindowFont result;
    if (!AWindow)
        return result;
    const QFont font = AWindow->font();
    result.Name = font.families().value(0, font.family());
    int size = font.pointSize();
    if (size <= 0 && font.pixelSize() > 0)
        size = qRound(font.pixelSize() * 72.0 / 96.0);
    result.Size = size > 0 ? size : 10;
    result.Color = AWindow->palette().color(QPalette::WindowText);
    return result;
}

void ApplyMainWindowFont(QWidget* AWindow, const TMainWindowFont& AFont)
{
    if (!AWindow)
        return;
    QFont font = AWindow->font();
    // The CJK family keeps Chinese text in a Chinese face whatever the name resolves to.
    QStringList families{AFont.Name};
    if (AFont.Name != kCjkFamily)
        families.append(kCjkFamily);
    font.setFamilies(families);
    font.setPointSize(AFont.Size);
    AWindow->setFont(font);
    // An invalid colour leaves the palette as it was.
    if (AFont.Color.isValid()) {
        QPalette palette = AWindow->palette();
        palette.setColor(QPalette::WindowText, AFont.Color);
        palette.setColor(QPalette::Text, AFont.Color);
        AWindow->setPalette(palette);
    }
}

TOptionSetForm::TOptionSetForm(QObject* AOwner) : TBaseView(AOwner) {}

void TOptionSetForm::DoInitView()
{
    TBaseView::DoInitView();
    SetCaption(QStringLiteral("风格设置"));

    m_layout = new TdxLayoutControl(this);
    if (DevExpress)
        m_layout->SetLookAndFeel(DevExpress->dxLayoutPage());
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(m_layout);

    m_fontNameCombo = new QFontComboBox;
    m_fontNameCombo->setObjectName(QStringLiteral("FontNameCombo"));
    m_fontNameCombo->setEditable(true);

    m_sizeCombo = new QComboBox;
    m_sizeCombo->setObjectName(QStringLiteral("SizeCombo"));
    // Entry i holds size MinFontSize + i. DoViewShow and Apply rely on that offset.
    for (int size = MinFontSize; size <= MaxFontSize; ++size)
        m_sizeCombo->addItem(QString::number(size));

    m_colorCombo = new QComboBox;
    m_colorCombo->setObjectName(QStringLiteral("ColorCombo"));
    for (const auto& [name, rgb] : kNamedColors) {
        const QColor color = QColor::fromRgb(rgb);
        m_colorCombo->addItem(Swatch(color), QString::fromUtf8(name), color);
        m_colorCombo->setItemData(m_colorCombo->count() - 1, color, kColorRole);
    }
    // This last entry has no colour data; it opens the colour dialog.
    m_colorCombo->addItem(QStringLiteral("自定义..."));
    connect(m_colorCombo, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { ColorActivated(index); });

    m_styleCombo = new QComboBox;
    m_styleCombo->setObjectName(QStringLiteral("StyleCombo"));
    m_styleCombo->addItems(GridStyleNames());

    m_skinCombo = new QComboBox;
    m_skinCombo->setObjectName(QStringLiteral("SkinCombo"));

    m_saveButton = new TcxButton;
    m_saveButton->setObjectName(QStringLiteral("cxButton1"));
    m_saveButton->setText(QStringLiteral("保存"));
    m_saveButton->OnClick = [this](QObject*) { Apply(); };

    // One update around all items, so the layout is arranged once.
    m_layout->BeginUpdate();
    m_layout->CreateItem(m_fontNameCombo, QStringLiteral("字体："));
    m_layout->CreateItem(m_sizeCombo, QStringLiteral("字号："));
    m_layout->CreateItem(m_colorCombo, QStringLiteral("颜色"));
    m_layout->CreateItem(m_styleCombo, QStringLiteral("表格样式："));
    m_layout->CreateItem(m_skinCombo, QStringLiteral("皮肤："));
    TdxLayoutItem* buttonItem = m_layout->CreateItem(m_saveButton);
    buttonItem->SetShowCaption(false);
    buttonItem->SetAlignHorz(ahRight);
    m_layout->EndUpdate();
}

void TOptionSetForm::DoViewShow()
{
    if (DevExpress) {
        // The skin list is refilled on every show, before its index is selected.
        rtl::TStringList names;
        DevExpress->FillSkinNames(names);
        m_skinCombo->clear();
        m_skinCombo->addItems(names.ToStringList());
        m_skinCombo->setCurrentIndex(DevExpress->GetSkinIndex());
        const int style = DevExpress->GridStyle();
        // Any value outside the four families means none ("无").
        m_styleCombo->setCurrentIndex(style >= 0 && style <= 3 ? style + 1 : 0);
    }
    TMainView* mainView = AppCore ? AppCore->MainView() : nullptr;
    const TMainWindowFont font = ReadMainWindowFont(mainView);
    // A size the list cannot show is shown (and applied) as the nearest it can.
    m_sizeCombo->setCurrentIndex(qBound(MinFontSize, font.Size, MaxFontSize) - MinFontSize);
    // MatchFixedString compares case-insensitively. A name the list lacks is kept as edit text, so
    // Apply writes it back unchanged.
    const int nameIndex = m_fontNameCombo->findText(font.Name, Qt::MatchFixedString);
    if (nameIndex >= 0)
        m_fontNameCombo->setCurrentIndex(nameIndex);
    else
        m_fontNameCombo->setEditText(font.Name);
    SelectColor(font.Color.isValid() ? font.Color : QColor(Qt::black));
    m_filled = true;
}

void TOptionSetForm::DoViewHide()
{
    Apply();
}

// The m_filled guard keeps a hide that comes before any show from writing the combos' initial
// values.
void TOptionSetForm::Apply()
{
    if (!m_filled)
        return;
    const int size = m_sizeCombo->currentIndex() + MinFontSize;
    const QString name = m_fontNameCombo->currentText();
    const QColor color = SelectedColor();
    if (DevExpress) {
        DevExpress->SetSkinIndex(m_skinCombo->currentIndex());
        // Entry 0 gives -1, which the module treats as no family.
        DevExpress->SetStyle(m_styleCombo->currentIndex() - 1);
        TcxEditStyleController& editStyle = DevExpress->EditStyleController();
        QFont font = editStyle.Font;
        QStringList families{name};
        if (name != kCjkFamily)
            families.append(kCjkFamily);
        font.setFamilies(families);
        font.setPointSize(size);
        editStyle.Font = font;
        if (color.isValid())
            editStyle.FontColor = color;
        // Pushes the changed controller values onto the editors.
        DevExpress->ApplyEditStyle();
    }
    if (AppCore)
        ApplyMainWindowFont(AppCore->MainView(), {name, size, color});
}

// When the current entry is "自定义...", its colour data is invalid and m_color is returned.
QColor TOptionSetForm::SelectedColor() const
{
    const QColor current = m_colorCombo->currentData(kColorRole).value<QColor>();
    return current.isValid() ? current : m_color;
}

// Removal runs from the end backward, so the indexes not yet visited stay valid. Matching by rgb()
// ignores alpha.
void TOptionSetForm::SelectColor(const QColor& AColor)
{
    m_color = AColor;
    for (int i = m_colorCombo->count() - 1; i >= 0; --i)
        if (m_colorCombo->itemData(i, kCustomRole).toBool())
            m_colorCombo->removeItem(i);
    for (int i = 0; i < m_colorCombo->count(); ++i) {
        const QColor c = m_colorCombo->itemData(i, kColorRole).value<QColor>();
        if (c.isValid() && c.rgb() == AColor.rgb()) {
            m_colorCombo->setCurrentIndex(i);
            return;
        }
    }
    // A colour without a name gets an entry before "自定义...".
    const int index = m_colorCombo->count() - 1;
    m_colorCombo->insertItem(index, Swatch(AColor), AColor.name().toUpper());
    m_colorCombo->setItemData(index, AColor, kColorRole);
    m_colorCombo->setItemData(index, true, kCustomRole);
    m_colorCombo->setCurrentIndex(index);
}

// A named or custom entry simply updates m_color. For the last entry, "previous" is m_color,
// because that entry has no colour data.
void TOptionSetForm::ColorActivated(int AIndex)
{
    const QVariant chosen = m_colorCombo->itemData(AIndex, kColorRole);
    if (chosen.isValid()) {
        m_color = chosen.value<QColor>();
        return;
    }
    // The last entry asks for a colour of the user's own.
    const QColor previous = SelectedColor();
    QColorDialog dialog(previous.isValid() ? previous : QColor(Qt::black), this);
    // On cancel, or on an invalid choice, reselecting the previous colour moves the combo off
    // "自定义..." again.
    if (rtl::ModalSeam::ExecDialog(dialog) == QDialog::Accepted && dialog.selectedColor().isValid())
        SelectColor(dialog.selectedColor());
    else
        SelectColor(previous.isValid() ? previous : QColor(Qt::black));
}
