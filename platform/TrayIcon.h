// An icon in the desktop's notification area, with a popup menu and a
// restore action bound to chosen mouse gestures.
#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>

#include <optional>

class QMenu;
class QSystemTrayIcon;
class TImageList;

// The gestures the program binds: a double-click of any button and a
// right button's release.
enum class TTrayIconMessage {
    imDoubleClick,
    imRightClickUp,
};

class TTrayIcon : public QObject
{
    Q_OBJECT

public:
    static const char *const CreateErrorText;

    explicit TTrayIcon(QObject *parent = nullptr);
    ~TTrayIcon() override;

    void setIcons(const TImageList *icons, int index = 0);
    void setPopupMenu(QMenu *menu);
    QMenu *popupMenu() const;
    void setRestoreOn(TTrayIconMessage message) { m_restoreOn = message; }
    std::optional<TTrayIconMessage> restoreOn() const { return m_restoreOn; }
    void setPopupMenuOn(TTrayIconMessage message) { m_popupMenuOn = message; }
    std::optional<TTrayIconMessage> popupMenuOn() const { return m_popupMenuOn; }
    void setHint(const QString &hint);

    bool isVisible() const;
    // Adds the icon to the notification area or removes it. Raises
    // Exception(CreateErrorText) where no notification area takes it.
    void setVisible(bool visible);

    // Where the icon sits on the screen, empty while it is not docked.
    QRect geometry() const;

    // What a mouse gesture on the icon does: pops up the menu and runs the
    // restore action when they are bound to it.
    void handleMessage(TTrayIconMessage message);

signals:
    // The restore action ran: the program's windows were brought forward.
    void restored();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QSystemTrayIcon *ensureIcon();
    void popUp();
    void restoreApplication();

    // Made when the icon is first shown: on a desktop with D-Bus Qt asks the
    // session bus about a tray when the icon is made, which start-up need
    // not wait for.
    QSystemTrayIcon *m_icon = nullptr;
    QIcon m_image;
    QString m_hint;
    QPointer<QMenu> m_popupMenu;
    std::optional<TTrayIconMessage> m_restoreOn;
    std::optional<TTrayIconMessage> m_popupMenuOn;
};
