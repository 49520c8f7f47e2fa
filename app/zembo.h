#pragma once

#include <QProcess>
#include <QString>
#include <QSystemTrayIcon>
#include <QWidget>

#include <functional>

class AnimationStackedWidget;
class ClassNetwork;
class ClassUsine;
class FENDRA;
class ListNetworkDevices;
class QAction;
class QCloseEvent;
class QKeyEvent;
class QMenu;
class QResizeEvent;
class QTcpSocket;
class QTimer;
class TimerProcess;
class Varnelle;
class classTcpServer;

// The program's only top-level window: it owns the synchronisation window and
// the player as the two pages of a sliding stack, the set-up screens shown
// over them, the local command server and the LAN device list, and wires them
// together. Page requests all arrive at slotButtons. It also watches every
// input event of the application, owns the Windows tray and closes the program.
class Zembo : public QWidget
{
    Q_OBJECT
public:
    explicit Zembo(QWidget *parent = nullptr);
    ~Zembo() override;

    // The port of the local command server: the device setting
    // "PORT_SERVEUR_LOCAL" (1234) unless tests set one (0 takes a free port).
    static inline int commandPort = -1;

    AnimationStackedWidget *pages() const { return m_pages; }
    FENDRA *synchronisation() const { return m_fendra; }
    Varnelle *player() const { return m_varnelle; }
    ClassNetwork *networkScreen() const { return m_network; }
    ClassUsine *factoryScreen() const { return m_usine; }
    classTcpServer *commandServer() const { return m_tcpServer; }
    ListNetworkDevices *lanDevices() const { return m_lanDevices; }
    QSystemTrayIcon *trayIcon() const { return m_trayIcon; }
    QMenu *trayMenu() const { return m_trayMenu; }

    QTimer *clickTimer() const { return m_timerClick; }
    QTimer *appsTimer() const { return m_timerApps; }
    QTimer *pointerTimer() const { return m_timerMouse; }
    QTimer *maximizeTimer() const { return m_timerMaximize; }
    QProcess *executeProcess() const { return m_processExecute; }
    QProcess *pointerProcess() const { return m_processMouse; }

    QString keyBuffer() const { return m_keyBuffer; }
    int screenWidth() const { return m_Largeur; }
    int screenHeight() const { return m_Hauteur; }
    // The player gets the click and touch signals once, the first time page 1 shows.
    bool playerInputConnected() const { return m_playerInputConnected; }

    // What "ends the process at once" runs; tests replace it.
    void setExitHook(std::function<void()> hook) { m_exit = std::move(hook); }

    // The minimise count of the tray mode.
    int m_compteurMinimize = 0;

signals:
    // These two take the place of the QWidget handlers: a resize or a close
    // event only emits the signal of that name.
    void resizeEvent(QResizeEvent *e);
    void closeEvent(QCloseEvent *event);

    void signalResize(int w, int h, int rotation);
    void signalFastPass(int fast);
    void signalMouseClick();
    void signalTouchEvent();
    void signalMousePosition(int x, int y);
    void signalPlayerStop();
    void signalPlayerRestart();
    void signalActiveDebug();
    void signaldesActiveDebug();
    void signalActiveDebugLive();
    void signaldesActiveDebugLive();
    void signalExitTablette();
    void signalDefaultBluetoothAddress(QString BluetoothAddress);
    void signalBarCode(QString numero, QString name);

public slots:
    void slotButtons(int page);
    void slotStatus(int status);
    void updateScreens();
    void slotCloseEvent(QCloseEvent *event);
    void slotApps();
    void slotMouse();
    void slotScreenShot(QString FileName);
    void slotStartExecuteMouse();
    void slotStopExecuteMouse();
    void slotSaveConfig();
    void slotTimeConfig();
    void slotCloseApps();
    void slotCloseAllApps();
    void slotUrlTactile(QString url);

private slots:
    void readResultCommandExecute();
    void finishedExecute(int exitCode, QProcess::ExitStatus exitStatus);
    void iconActivated(QSystemTrayIcon::ActivationReason reason);
    void readResultCommandExecuteMouse();
    void finishedExecuteMouse(int exitCode, QProcess::ExitStatus exitStatus);
    void slotShowMaximize();

protected:
    bool eventFilter(QObject *object, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void createTray();
    void createTimers();
    void createProcesses();
    void createPages();
    void connectPages();
    void createLocalLink();
    void createFactoryScreen();
    // True when the web application named by the player file is a command
    // line that takes the screen instead of the player; that command is started.
    bool checkIfApp(const QString &webAppUrl);
    void connectPlayerInput();
    void showPage(QWidget *mobilePage, int index);

    AnimationStackedWidget *m_pages = nullptr;
    FENDRA *m_fendra = nullptr;
    Varnelle *m_varnelle = nullptr;
    ClassNetwork *m_network = nullptr;
    ClassUsine *m_usine = nullptr;
    classTcpServer *m_tcpServer = nullptr;
    ListNetworkDevices *m_lanDevices = nullptr;

    QTimer *m_timerClick = nullptr;
    QTimer *m_timerApps = nullptr;
    QTimer *m_timerMouse = nullptr;
    QTimer *m_timerMaximize = nullptr;
    TimerProcess *m_delay = nullptr;
    QProcess *m_processExecute = nullptr;
    QProcess *m_processMouse = nullptr;
    QTcpSocket *m_debugSocket = nullptr;

    QString m_keyBuffer;
    int m_Largeur = 0;
    int m_Hauteur = 0;
    bool m_playerInputConnected = false;

    QMenu *m_trayMenu = nullptr;
    QAction *m_minimizeAction = nullptr;
    QAction *m_maximizeAction = nullptr;
    QAction *m_timeAction = nullptr;
    QAction *m_quitAction = nullptr;
    QSystemTrayIcon *m_trayIcon = nullptr;

    std::function<void()> m_exit;
};
