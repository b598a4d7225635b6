#pragma once
// TdxStatusBar: a status bar of panels laid out left to right, each with an optional image
// and a text. A panel is either fixed in width (its Width, never below its MinWidth) or takes
// the room the fixed panels leave. Panels may hold a control of their own (a progress bar).
// A text longer than its panel is cut (its tool tip has all of it): it never widens the bar.

#include <QFrame>
#include <QIcon>
#include <QList>
#include <QPointer>
#include <QStatusBar>
#include <QString>

class QHBoxLayout;
class QLabel;

class TdxStatusBarPanel : public QFrame
{
    Q_OBJECT
public:
    explicit TdxStatusBarPanel(QWidget* parent = nullptr);

    QString Text() const;
    void SetText(const QString& text);
    // The index the owner gave with the image (-1: no image).
    int ImageIndex() const { return m_imageIndex; }
    void SetImage(int index, const QIcon& icon);

    // Fixed panels keep Width (at least MinWidth); the others stretch.
    bool Fixed() const { return m_fixed; }
    void SetFixed(bool fixed);
    int Width() const { return m_width; }
    void SetWidth(int width);
    int MinWidth() const { return m_minWidth; }
    void SetMinWidth(int width);

    // Puts a control into the panel in place of image and text.
    void SetControl(QWidget* control);
    QWidget* Control() const { return m_control; }

private:
    void ApplyWidth();

    QHBoxLayout* m_layout;
    QLabel* m_image;
    QLabel* m_text;
    QPointer<QWidget> m_control;
    int m_imageIndex = -1;
    bool m_fixed = true;
    int m_width = 50;
    int m_minWidth = 0;
};

class TdxStatusBar : public QStatusBar
{
    Q_OBJECT
public:
    explicit TdxStatusBar(QWidget* parent = nullptr);
    ~TdxStatusBar() override;

    int PanelCount() const { return int(m_panels.size()); }
    TdxStatusBarPanel* Panels(int index) const { return m_panels.value(index); }
    // A new panel at the end.
    TdxStatusBarPanel* AddPanel();
    // Image size the panels' images are drawn at.
    QSize ImageSize() const { return m_imageSize; }
    void SetImageSize(const QSize& size) { m_imageSize = size; }

private:
    friend class TdxStatusBarPanel;
    void Restretch(TdxStatusBarPanel* panel);

    QList<TdxStatusBarPanel*> m_panels;
    QSize m_imageSize{16, 16};
};
