/*
 * Builds the main window's own title bar and drives the window from it. A picture spanning the bar
 * drags the window while the mouse is held and toggles maximised on double-click. Three tool
 * buttons maximise, close or hide the window, and a tray icon with a two-entry menu brings a
 * hidden window back. The press, move and release handlers share IsDragging, DownX and DownY, and
 * resizeEvent uses the button list that addSpeedButton fills. Every action works on the global
 * F_Main.
 */
#include "U_Top_Frame.h"

#include "U_Info.h"
#include "platform/Image.h"
#include "platform/ImageList.h"
#include "platform/TrayIcon.h"
#include "platform/Types.h"
#include "shell/U_Main.h"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QWindow>

namespace {
constexpr int ImageHeight = 29;
}

TF_Top_Frame::TF_Top_Frame(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("F_Top"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, toQColor(BarColor));
    setPalette(pal);
    setAutoFillBackground(true);
    // Starts at the designed width so that each button's recorded distance from the right edge
    // matches where it was placed.
    resize(DesignedWidth, 30);

    createTitle();
    createButtons();
    createTray();
}

TF_Top_Frame::~TF_Top_Frame()
{
    // The image list has no parent object, so the frame deletes it; setIcons has already copied
    // the tray's icon out of it.
    delete List_img;
}

void TF_Top_Frame::createTitle()
{
    Img_Top = new TImage(this);
    Img_Top->setObjectName(QStringLiteral("Img_Top"));
    Img_Top->setStretch(true);
    Img_Top->setGeometry(0, 0, DesignedWidth, ImageHeight);
    connect(Img_Top, &TImage::dblClick, this, &TF_Top_Frame::P_ControlDblClick);
    connect(Img_Top, &TImage::mouseDown, this, &TF_Top_Frame::Img_TopMouseDown);
    connect(Img_Top, &TImage::mouseMove, this, &TF_Top_Frame::Img_TopMouseMove);
    connect(Img_Top, &TImage::mouseUp, this, &TF_Top_Frame::Img_TopMouseUp);

    L_Title = new QLabel(this);
    L_Title->setObjectName(QStringLiteral("L_Title"));
    L_Title->setFont(makeFont(QStringLiteral("宋体"), -13, true));
    QPalette pal = L_Title->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    L_Title->setPalette(pal);
    L_Title->setAutoFillBackground(false);
    // The title text is part of the bar: pressing on it drags too.
    L_Title->setAttribute(Qt::WA_TransparentForMouseEvents);
    L_Title->move(6, 8);
}

QToolButton *TF_Top_Frame::addSpeedButton(const QString &glyph, const QString &hint, int left, int width)
{
    auto *button = new QToolButton(this);
    button->setAutoRaise(true);
    button->setIcon(QIcon(glyph));
    button->setIconSize(QSize(16, 16));
    button->setToolTip(hint);
    button->setFocusPolicy(Qt::NoFocus);
    button->setGeometry(left, 2, width, 25);
    // Records the distance from the right edge, e.g. SB_Exit at 644 gives 27, so at a width of
    // 1000 resizeEvent puts it at 973.
    m_rightAnchored << qMakePair(button, DesignedWidth - left);
    return button;
}

void TF_Top_Frame::createButtons()
{
    SB_Max = addSpeedButton(QStringLiteral(":/assets/sb_max.png"), QStringLiteral("最大化窗口"), 621, 23);
    SB_Max->setObjectName(QStringLiteral("SB_Max"));
    connect(SB_Max, &QToolButton::clicked, this, &TF_Top_Frame::SB_MaxClick);

    SB_Exit = addSpeedButton(QStringLiteral(":/assets/sb_exit.png"), QStringLiteral("关闭窗口"), 644, 24);
    SB_Exit->setObjectName(QStringLiteral("SB_Exit"));
    connect(SB_Exit, &QToolButton::clicked, this, &TF_Top_Frame::SB_ExitClick);

    SB_Min = addSpeedButton(QStringLiteral(":/assets/sb_min.png"), QStringLiteral("最小化到右下角"), 598, 23);
    SB_Min->setObjectName(QStringLiteral("SB_Min"));
    connect(SB_Min, &QToolButton::clicked, this, &TF_Top_Frame::SB_MinClick);
}

void TF_Top_Frame::createTray()
{
    List_img = new TImageList(16, 16);
    List_img->add(QImage(QStringLiteral(":/assets/tray.png")));

    PM_TI = new QMenu(this);
    PM_TI->setObjectName(QStringLiteral("PM_TI"));
    PM_N_Restory = PM_TI->addAction(QStringLiteral("恢复"));
    PM_N_Restory->setObjectName(QStringLiteral("PM_N_Restory"));
    PM_N_Exit = PM_TI->addAction(QStringLiteral("退出"));
    PM_N_Exit->setObjectName(QStringLiteral("PM_N_Exit"));
    connect(PM_N_Restory, &QAction::triggered, this, &TF_Top_Frame::PM_N_RestoryClick);
    connect(PM_N_Exit, &QAction::triggered, this, &TF_Top_Frame::PM_N_ExitClick);

    TI_Hide = new TTrayIcon(this);
    TI_Hide->setObjectName(QStringLiteral("TI_Hide"));
    TI_Hide->setIcons(List_img, 0);
    TI_Hide->setPopupMenu(PM_TI);
    TI_Hide->setRestoreOn(TTrayIconMessage::imDoubleClick);
    TI_Hide->setPopupMenuOn(TTrayIconMessage::imRightClickUp);
    // The icon's own restore action cannot bring back a hidden window; a
    // double-click should, so it does what the menu's restore does.
    connect(TI_Hide, &TTrayIcon::restored, this, &TF_Top_Frame::PM_N_RestoryClick);
}

void TF_Top_Frame::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    Img_Top->setGeometry(0, 0, width(), ImageHeight);
    // Stretches the picture to the new width and keeps each button at its recorded distance from
    // the right edge.
    for (const auto &[button, distance] : std::as_const(m_rightAnchored))
        button->move(width() - distance, button->y());
}

bool TF_Top_Frame::compositorMovesWindows()
{
    // A Wayland compositor does not let a client place its own window.
    return OnWayland();
}

void TF_Top_Frame::Img_TopMouseDown(Qt::MouseButton, int X, int Y)
{
    IsDragging = true;
    DownX = X;
    DownY = Y;
    // On Wayland the compositor moves the window from here on, and Img_TopMouseMove does nothing;
    // elsewhere the move handler moves it.
    if (compositorMovesWindows() && F_Main->windowHandle())
        F_Main->windowHandle()->startSystemMove();
}

void TF_Top_Frame::Img_TopMouseMove(int X, int Y)
{
    if (!IsDragging || compositorMovesWindows())
        return;
    // X and Y are in the picture's coordinates, and the picture moves with the window. The offset
    // from the press point is the distance still to go: a press at X=100 and a move to 110 shift
    // the window 10 pixels right, after which the cursor reads 100 again.
    F_Main->move(F_Main->x() + (X - DownX), F_Main->y());
    F_Main->move(F_Main->x(), F_Main->y() + (Y - DownY));
}

void TF_Top_Frame::Img_TopMouseUp(Qt::MouseButton, int, int)
{
    IsDragging = false;
}

void TF_Top_Frame::P_ControlDblClick()
{
    switch (F_Main->formWindowState()) {
    case TWindowState::wsNormal:
        F_Main->setFormWindowState(TWindowState::wsMaximized);
        // setFormWindowState returns only once the window has its new size. The gradient then gets
        // half the picture's width, e.g. 671 gives RoundHalfEven(335.5) = 336.
        DrawGradient(Img_Top->canvas(), RoundHalfEven(Img_Top->width() / 2.0), Img_Top->height());
        break;
    case TWindowState::wsMaximized:
        F_Main->setFormWindowState(TWindowState::wsNormal);
        DrawGradient(Img_Top->canvas(), Img_Top->width(), Img_Top->height());
        break;
    case TWindowState::wsMinimized:
        break;
    }
    // The outline was cut to the old size, so it is cut again to the size the state change gave.
    SetRoundRegion(F_Main);
}

void TF_Top_Frame::SB_MaxClick()
{
    P_ControlDblClick();
}

void TF_Top_Frame::SB_ExitClick()
{
    F_Main->close();
}

void TF_Top_Frame::SB_MinClick()
{
    F_Main->hide();
    // setVisible throws an Exception when no system tray is available; rethrown, it reaches
    // TApplication::notify, which reports it.
    try {
        TI_Hide->setVisible(true);
    } catch (...) {
        // Without an icon nothing could bring the window back: show it
        // again before the error is reported.
        F_Main->show();
        throw;
    }
}

void TF_Top_Frame::PM_N_RestoryClick()
{
    // The window is shown before the icon is hidden, so some way back to the program stays on
    // screen throughout.
    F_Main->show();
    TI_Hide->setVisible(false);
    // Showing a maximised window can change its size, so the outline is cut to the size it has
    // now.
    SetRoundRegion(F_Main);
}

void TF_Top_Frame::PM_N_ExitClick()
{
    F_Main->close();
}
