/*
 * Declares the network and screen page together with the button-group subclass whose signal it
 * listens to. The page keeps its widgets as raw pointers and runs three timers, each paired with
 * an integer stage counter, for the Wi-Fi check, the signal check and the post-save check. It also
 * holds four QProcess pointers: command, touch, console and fixed address. The fixed-address
 * sequence is tracked by a single IpStep value instead. Inline accessors expose the counters,
 * chosen interface, prefix text, panel rectangle and console editors, and the static limits can be
 * shortened from outside.
 */
#pragma once

#include <QButtonGroup>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

#include "windowsaddress.h"

// Forward declarations are enough because these types are held only through pointers. QTextEdit
// also sits in std::unique_ptr members, so the destructor is declared here to be defined out of
// line, where QTextEdit is a complete type.
class ClassBox;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QTextEdit;
class QTimer;
class QToolButton;
class TimerProcess;

// A button group that reports every click with the button's id.
class MyButtonGroup : public QButtonGroup
{
    Q_OBJECT
public:
    explicit MyButtonGroup(QObject *parent = nullptr);

signals:
    void signalButtonClicked(QAbstractButton *button, int number);

public slots:
    void buttonClick(QAbstractButton *button);
};

// The network and screen set-up page: Wi-Fi, fixed address or DHCP,
// rotation, fixed resolution, sound output and touch device. A save writes
// the settings files and the Linux network files, checks for a second Wi-Fi
// adapter and restarts the device.
class ClassNetwork : public QWidget
{
    Q_OBJECT
public:
    explicit ClassNetwork(QWidget *parent = nullptr);
    ~ClassNetwork() override;

    // The main window's entry points: page 3 shown, and a save asked for
    // over the local network.
    void showPage();
    void saveOnRequest();

    bool maskToPrefix(const QString &mask);
    bool writeDhcpcdConf();
    bool writeWpaSupplicantConf();
    bool writeWpaSupplicantWlan0();
    bool writeWpaSupplicantWlan1();
    // Being static, it needs no page instance and cannot read the page's non-static state.
    static QString decodeSsidEscapes(const QString &text);

    // Stage machine tick and time limits; tests shorten them.
    static inline int stageIntervalMs = 500;
    // The limits are in milliseconds like the tick. At the default 500 ms tick, 5000 ms spans ten
    // ticks and 15000 ms spans thirty.
    static inline int wifiWriteLimitMs = 5000;
    static inline int wifiStateLimitMs = 15000;
    static inline int postSaveLimitMs = 5000;
    // Unlike the limits above, this one counts seconds.
    static inline int restartNoticeSeconds = 3;

    // State seen by tests.
    int wifiStage() const { return m_indiceCheckWifi; }
    // Each stage accessor returns the raw counter kept beside the matching timer below, with no
    // translation.
    int signalStage() const { return m_indiceCheckPuissance; }
    int postSaveStage() const { return m_indiceCheckWifiWlan1; }
    bool postSaveRunning() const;
    bool processesIdle() const;
    QString chosenInterface() const { return m_interface; }
    QString prefixText() const { return m_prefix; }
    QRect panel() const { return QRect(m_panelX, m_panelY, m_panelWidth, m_panelHeight); }
    QTextEdit *consoleInput() const { return m_consoleInput.get(); }
    QTextEdit *consoleOutput() const { return m_consoleOutput.get(); }
    // True whenever m_ipStep holds any of the four non-Idle values.
    bool ipConfigRunning() const { return m_ipStep != IpStep::Idle; }

signals:
    void signalToPageConfig();
    void signalInfosave();
    void signalButtonAnnuler();

public slots:
    void slotResize(int w, int h, int rotation);
    void slotSaveConfig();
    // The Windows fixed-address sequence, the administration console and
    // the directory dialog have no entry point on the page.
    void readResult();
    void readResultConfigNetwork();
    // Takes QProcess::finished's arguments, unlike the parameterless readers around it, whose
    // shape fits QProcess's output-ready signals.
    void readResultConfigSSID(int exitCode, QProcess::ExitStatus exitStatus);
    void readResultCommandConsole();
    void readResultGetNetworkName();
    void checkIpConfig();
    void checkWifiConfig();
    void slotcheckWifi();
    void checkWifiPuissance();
    void checkWifiWlan1();
    void slotcheckPuissance();
    void slotChangeState(bool value);
    void LectureParam(bool state);
    // Its parameters match MyButtonGroup::signalButtonClicked, the signal of the m_group member.
    void slotClavierCentralisation(QAbstractButton *button, int number);
    void slotButtonFileSearch();
    void slotFillSSID(int number);
    void slotReboot(bool value);
    void slotTestResolution();
    void slotGetEditText();
    void slotHauteur();
    void slotLargeur();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void readResultCommandOmx();
    void readResultCommandTactile();
    void finishedTactile(int exitCode, QProcess::ExitStatus exitStatus);
    void slotAnnuler();
    void slotOrientationChange(int index);
    void slotSoundChange(int index);
    void slotTactileChange(int index);

private:
    void buildWidgets();
    void buildLayout();
    void showRotationNotice();
    void setComboFromScreen(QComboBox *combo, const QString &tag);
    bool startCommand(const QString &program, const QStringList &arguments);
    void commandFinished();
    void scanEnded(const QString &output);
    void log(const QString &text) const;
    void logTick(const char *name, int stage) const;
    QString typeOnKeypad(const QString &prompt, const QString &text);
    void showNotice(const QString &text, int seconds);
    static bool isRaspberryKind();
    bool passphraseRefused(const QString &passphrase);
    void buildConsole();
    // m_ipStep holds one value, so at most one step is current at a time. Idle is the value that
    // makes ipConfigRunning false.
    enum class IpStep { Idle, Ping, Adapter, Address, Dns };
    // The reader is passed as a pointer to a parameterless ClassNetwork member function, the same
    // shape as readResultConfigNetwork and the other no-argument readers.
    void startIpProgram(IpStep step, const QString &program, const QStringList &arguments,
                        void (ClassNetwork::*outputSlot)());
    QString takeIpOutput(const char *program);
    void endIpConfig(bool applied, const QString &notice, const QString &logLine);

    // Panel.
    int m_panelWidth = 0;
    int m_panelHeight = 0;
    int m_panelX = 0;
    int m_panelY = 0;
    QLabel *m_background = nullptr;

    // Sections and fields.
    QList<QLabel *> m_titles;
    QList<QFrame *> m_frames;
    QList<QLabel *> m_labels;
    QList<QPushButton *> m_buttons;
    MyButtonGroup *m_group = nullptr;
    QLabel *m_labelDhcp = nullptr;
    QCheckBox *m_checkDhcp = nullptr;
    QLabel *m_labelHidden = nullptr;
    QCheckBox *m_checkHidden = nullptr;
    QComboBox *m_comboSsid = nullptr;
    QToolButton *m_refresh = nullptr;
    QPushButton *m_buttonWifiTest = nullptr;
    QPushButton *m_buttonSignalTest = nullptr;

    // Screen.
    QLabel *m_labelResolution = nullptr;
    QPushButton *m_buttonWidth = nullptr;
    QPushButton *m_buttonHeight = nullptr;
    QToolButton *m_buttonTestResolution = nullptr;
    QLabel *m_labelRotation = nullptr;
    QComboBox *m_comboRotation = nullptr;
    QToolButton *m_buttonRestart = nullptr;
    QLabel *m_labelSound = nullptr;
    QComboBox *m_comboSound = nullptr;
    QLabel *m_labelTouch = nullptr;
    QComboBox *m_comboTouch = nullptr;
    QPushButton *m_valider = nullptr;
    QPushButton *m_annuler = nullptr;

    // Processes.
    QProcess *m_processCommand = nullptr;
    QByteArray m_commandBytes;
    QString m_commandOutput;
    bool m_outputReady = false;
    QProcess *m_processTactile = nullptr;
    QByteArray m_tactileBytes;

    // Stage machines.
    QTimer *m_timerCheckWifi = nullptr;
    QTimer *m_timerCheckPuissance = nullptr;
    QTimer *m_timerCheckWifiWlan1 = nullptr;
    // Counters start at 0, which is what the stage accessors report before any check has run.
    int m_indiceCheckWifi = 0;
    int m_indiceCheckPuissance = 0;
    int m_indiceCheckWifiWlan1 = 0;
    TimerProcess *m_limit = nullptr;
    TimerProcess *m_postSaveLimit = nullptr;

    // Administration console: parentless, so owned here.
    std::unique_ptr<QTextEdit> m_consoleInput;
    std::unique_ptr<QTextEdit> m_consoleOutput;
    QProcess *m_processConsole = nullptr;

    // Windows fixed-address sequence.
    ClassBox *m_boxIp = nullptr;
    QProcess *m_processIp = nullptr;
    IpStep m_ipStep = IpStep::Idle;
    // Held by value, which is why windowsaddress.h is included rather than forward-declared.
    winaddress::FixedAddress m_ipTarget;
    bool m_ipAnswered = false;
    QString m_ipAdapter;

    QString m_interface;
    // Starts as "/24\n", trailing newline included; prefixText() returns it as stored.
    QString m_prefix = QStringLiteral("/24\n");
    QString m_passphrase;
    bool m_scanFilled = false;
};
