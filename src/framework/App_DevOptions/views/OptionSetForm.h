#pragma once
// TOptionSetForm: the view in which the user picks the client's look: skin, grid style and
// the font (name, size, colour) of the editors and of the main window. It keeps nothing of
// its own: it changes the view builder (DevExpress) and the main window's font, which their
// owners write to the settings file at the end. Its choices are applied by "保存" and every
// time the view is left. The organizer opens it through its view operation "sys_style".

#include "framework/App_Common/views/BaseView.h"

#include <QColor>
#include <QFont>

class QComboBox;
class QFontComboBox;
class TcxButton;
class TdxLayoutControl;

class TOptionSetForm : public TBaseView
{
    Q_OBJECT
public:
    explicit TOptionSetForm(QObject* AOwner = nullptr);

    // Fills the choices from the builder and the main window.
    void DoViewShow() override;
    // Leaving the view applies the choices.
    void DoViewHide() override;
    // Skin, grid style, the editors' font and the main window's font, from the choices.
    void Apply();

    QFontComboBox* FontNameCombo() const { return m_fontNameCombo; }
    QComboBox* SizeCombo() const { return m_sizeCombo; }
    QComboBox* ColorCombo() const { return m_colorCombo; }
    QComboBox* StyleCombo() const { return m_styleCombo; }
    QComboBox* SkinCombo() const { return m_skinCombo; }
    TcxButton* SaveButton() const { return m_saveButton; }
    TdxLayoutControl* LayoutControl() const { return m_layout; }

    // The colour ColorCombo shows; an unnamed colour gets an entry of its own.
    QColor SelectedColor() const;
    void SelectColor(const QColor& AColor);

    // Sizes SizeCombo offers: 8 to 20 points.
    static constexpr int MinFontSize = 8;
    static constexpr int MaxFontSize = 20;

protected:
    void DoInitView() override;

private:
    void ColorActivated(int AIndex);

    TdxLayoutControl* m_layout = nullptr;
    QFontComboBox* m_fontNameCombo = nullptr;
    QComboBox* m_sizeCombo = nullptr;
    QComboBox* m_colorCombo = nullptr;
    QComboBox* m_styleCombo = nullptr;
    QComboBox* m_skinCombo = nullptr;
    TcxButton* m_saveButton = nullptr;
    QColor m_color;        // the last colour chosen, while the custom entry is current
    bool m_filled = false; // nothing to apply before the choices were filled once
};

// The main window's font as the settings keep it: the family asked for, the size in points
// and the text colour (the palette's window text).
struct TMainWindowFont
{
    QString Name;
    int Size = 10;
    QColor Color;
};
TMainWindowFont ReadMainWindowFont(const QWidget* AWindow);
void ApplyMainWindowFont(QWidget* AWindow, const TMainWindowFont& AFont);
