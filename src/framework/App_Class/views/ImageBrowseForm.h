#pragma once
// TImageBrowseForm: the picture browser. Its pictures come from the caller's browse event,
// asked for the next, previous or current picture; a tool bar, keys, wheel and clicks move
// through them, zoom, scroll and turn them. The window keeps its size in AppCore's local
// settings (section "InterfaceSection").

#include "framework/App_Class/views/ImageView.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>

class QEventLoop;
class TAction;
class TActionList;
class TcxButton;

enum TBrowseImageAction { baNextImage, baPreviousImage, baRefreshImage };

// Loads the wanted picture into ABitmap (the view's picture); Sender is the view.
using TBrowseImageEvent = std::function<void(QObject* Sender, TBrowseImageAction AAction, QImage& ABitmap)>;

class TImageBrowseForm : public QWidget
{
    Q_OBJECT
public:
    explicit TImageBrowseForm(QWidget* AParent = nullptr);
    // Writes the window's size to the settings.
    ~TImageBrowseForm() override;

    // A browser of its own, showing the current picture, run modally and freed.
    static void BrowseImage(const TBrowseImageEvent& AOnBrowseEvent);

    TImageView* ImgView() const { return m_view; }
    TBrowseImageEvent OnBrowseImage;

    void BrowseNext();
    void BrowsePrior();
    void RefreshImage();
    void ScaleImage(int ADelta) { m_view->ScaleImage(ADelta); }
    void Clear() { m_view->Clear(); }

    // The tool bar's actions, by caption ("上一张", "下一张", "刷新", "适合宽度", "100%", "放大",
    // "缩小", "旋转180°", "向右90", "向左90").
    TAction* ActionByCaption(const QString& ACaption) const;
    QList<TcxButton*> ToolButtons() const { return m_buttons; }

    // Shows the browser application-modally until it closes.
    void ShowModal();

    static constexpr int kDefaultWidth = 960;
    static constexpr int kDefaultHeight = 800;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Browse(TBrowseImageAction AAction);
    void BuildToolBar(class QHBoxLayout* ABar);
    void CenterOnMainWindow();
    void KeepOnScreen();

    TImageView* m_view = nullptr;
    TActionList* m_actions = nullptr;
    QList<TcxButton*> m_buttons;
    QEventLoop* m_modalLoop = nullptr;
};
