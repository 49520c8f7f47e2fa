/*
 * Runs the network and screen settings page. It loads stored settings and screen values into
 * buttons and combos, lets the user edit them through on-screen keypads, and on save writes them
 * back and starts a staged check that ends in a restart. Long operations are timer-driven stage
 * machines that run one stage per tick. Stages waiting for a program poll m_outputReady, which
 * commandFinished sets when the shared command process ends. Separate processes list touch
 * devices, run console commands and apply a fixed Windows address.
 */
#include "classnetwork.h"

#include "classbox.h"
#include "classclavier.h"
#include "classversion.h"
#include "clock.h"
#include "networkfiles.h"
#include "numclavier.h"
#include "seams.h"
#include "settings.h"
#include "setuppanel.h"
#include "timerprocess.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QFileDialog>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kFieldEnabledStyle = QStringLiteral(
    "background-color:rgba(220,227,231,95%);color:black;border: no ;border-radius: 8px;Text-align:left");
const QString kFieldDisabledStyle = QStringLiteral(
    "color:rgba(169,169,169,50%);border: no ;border-radius: 8px;Text-align:left;background-color:rgba(127,138,147,50%);");
const QString kRunningStyle = QStringLiteral("QPushButton {border-radius: 10px;background-color:rgba(255,255,0,80%);}");
const QString kPassedStyle = QStringLiteral("QPushButton {border-radius: 10px;background-color:rgba(0,255,0,80%);}");
const QString kFailedStyle = QStringLiteral("QPushButton {border-radius: 10px;background-color:rgba(255,0,0,80%);}");

// The data script that prints the visible Wi-Fi networks.
const QString kScanScript = QStringLiteral("/home/ZEMBO/DATA/ssid_Search");

// The empty string and the markers NULL and PB_OPEN all count as unset.
bool isSet(const QString &value)
{
    return !value.isEmpty() && value != QLatin1String("NULL") && value != QLatin1String("PB_OPEN");
}

// One star per character, so an empty passphrase shows an empty button.
QString stars(const QString &text)
{
    return QString(text.size(), QLatin1Char('*'));
}

} // namespace

MyButtonGroup::MyButtonGroup(QObject *parent)
    : QButtonGroup(parent)
{
    // Re-emits each click with the button's id, so the receiver knows which field was pressed
    // without a lookup.
    connect(this, QOverload<QAbstractButton *>::of(&QButtonGroup::buttonClicked), this, &MyButtonGroup::buttonClick);
}

void MyButtonGroup::buttonClick(QAbstractButton *button)
{
    emit signalButtonClicked(button, id(button));
}

ClassNetwork::ClassNetwork(QWidget *parent)
    : QWidget(parent)
{
    m_processCommand = new QProcess(this);
    connect(m_processCommand, &QProcess::readyReadStandardOutput, this, &ClassNetwork::readResultCommandOmx);
    // A normal end and a failure to start both call commandFinished. Either way, a stage waiting
    // on m_outputReady moves on.
    connect(m_processCommand, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            [this] { commandFinished(); });
    connect(m_processCommand, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // A program that is not there answers with nothing, so a stage that
        // waits for it goes on.
        if (error == QProcess::FailedToStart) {
            log(QStringLiteral("ClassNetwork-> commande introuvable: ") + m_processCommand->program());
            commandFinished();
        }
    });
    m_processTactile = new QProcess(this);
    connect(m_processTactile, &QProcess::readyReadStandardOutput, this, &ClassNetwork::readResultCommandTactile);
    connect(m_processTactile, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &ClassNetwork::finishedTactile);
    // A listing that cannot start is reported as a crash with code -1. Its arguments still begin
    // with list, so finishedTactile refills the touch combo with only the placeholder.
    connect(m_processTactile, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            finishedTactile(-1, QProcess::CrashExit);
    });

    m_timerCheckWifi = new QTimer(this);
    m_timerCheckPuissance = new QTimer(this);
    m_timerCheckWifiWlan1 = new QTimer(this);
    // All three stage machines tick at the same stageIntervalMs, and each tick runs exactly one
    // stage.
    for (QTimer *timer : {m_timerCheckWifi, m_timerCheckPuissance, m_timerCheckWifiWlan1})
        timer->setInterval(stageIntervalMs);
    connect(m_timerCheckWifi, &QTimer::timeout, this, &ClassNetwork::checkWifiConfig);
    connect(m_timerCheckPuissance, &QTimer::timeout, this, &ClassNetwork::checkWifiPuissance);
    connect(m_timerCheckWifiWlan1, &QTimer::timeout, this, &ClassNetwork::checkWifiWlan1);
    // The two TimerProcess objects serve as deadlines polled through isValid(). m_limit covers the
    // Wi-Fi test, and m_postSaveLimit covers the post-save iwconfig answer.
    m_limit = new TimerProcess;
    m_limit->setParent(this);
    m_limit->hide();
    m_postSaveLimit = new TimerProcess;
    m_postSaveLimit->setParent(this);
    m_postSaveLimit->hide();

    m_background = new QLabel(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(m_background);

    // Called before getParam reads the stored rotation a few lines below.
    netfiles::ensureScreenFile();
    buildWidgets();
    buildConsole();
    // Built once, hidden and reused; endIpConfig shows it with the outcome of the Windows address
    // sequence.
    m_boxIp = new ClassBox(QString(), 1, width(), height(), QString(), 0, 0, this);
    m_boxIp->hide();
    const netfiles::NetworkSettings stored = netfiles::NetworkSettings::load();
    // The passphrase is kept only in m_passphrase; button 5 is only ever given stars.
    m_buttons.at(4)->setText(stored.ssid);
    m_passphrase = stored.passphrase;

    const QString system = classVersion::System();
    // On raspbian or ubuntu, a stored rotation of 1, 2 or 3 shows a ten-second notice and disables
    // cancel.
    if (system == QLatin1String("raspbian") || system == QLatin1String("ubuntu")) {
        const QString rotation = getParam(netfiles::rotationTag, netfiles::screenFile);
        if (rotation == QLatin1String("1") || rotation == QLatin1String("2") || rotation == QLatin1String("3"))
            showRotationNotice();
    }
    buildLayout();
    connect(m_checkDhcp, &QCheckBox::toggled, this, &ClassNetwork::slotChangeState);
    connect(m_group, &MyButtonGroup::signalButtonClicked, this, &ClassNetwork::slotClavierCentralisation);
}

ClassNetwork::~ClassNetwork()
{
    // A process still running is killed when deleted and reports its end:
    // nothing of this page may hear it then.
    for (QProcess *process : findChildren<QProcess *>(QString(), Qt::FindDirectChildrenOnly)) {
        // Only direct QProcess children are found; the scan and Windows address processes are
        // created with this page as parent too.
        process->disconnect();
        delete process;
    }
}

void ClassNetwork::buildWidgets()
{
    m_group = new MyButtonGroup(this);
    // Each index into m_labels and m_buttons is the field number used throughout: 0-3 are address,
    // mask, gateway and DNS, 4 is the SSID, 5 the passphrase and 6 the network list.
    const QStringList labels = {tr("Adresse IP:"), tr("Masque:"), tr("Passerelle:"), tr("Serveur DNS:"),
                                tr("Nom (SSID):"), tr("Mot de passe:"), tr("Liste réseaux:")};
    for (int i = 0; i < labels.size(); ++i) {
        auto *label = new QLabel(labels.at(i));
        label->setStyleSheet(QStringLiteral("color: white"));
        m_labels << label;
        auto *button = new QPushButton;
        button->setStyleSheet(kFieldEnabledStyle);
        button->setObjectName(QStringLiteral("field%1").arg(i));
        m_buttons << button;
        // The group id equals the index, which slotClavierCentralisation receives as number.
        m_group->addButton(button, i);
    }

    m_labelDhcp = new QLabel(tr("Adresse IP automatique (DHCP):"));
    m_labelDhcp->setStyleSheet(QStringLiteral("color:white"));
    m_checkDhcp = new QCheckBox;
    m_checkDhcp->setObjectName(QStringLiteral("dhcp"));
    m_checkDhcp->setStyleSheet(checkBoxStyleSheet());
    m_labelHidden = new QLabel(tr("Le réseau est caché:"));
    m_labelHidden->setStyleSheet(QStringLiteral("color:white"));
    m_checkHidden = new QCheckBox;
    m_checkHidden->setObjectName(QStringLiteral("hidden"));
    m_checkHidden->setStyleSheet(checkBoxStyleSheet());

    m_refresh = new QToolButton;
    m_refresh->setObjectName(QStringLiteral("refresh"));
    m_refresh->setText(tr("Actualiser"));
    m_refresh->setIcon(QIcon(QStringLiteral(":/img/Update.png")));
    m_refresh->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    connect(m_refresh, &QToolButton::clicked, this, &ClassNetwork::LectureParam);

    m_comboSsid = new QComboBox;
    m_comboSsid->setObjectName(QStringLiteral("networks"));
    // The placeholder at index 0 is put back first after every scan.
    m_comboSsid->addItem(QStringLiteral("------"));
    connect(m_comboSsid, QOverload<int>::of(&QComboBox::activated), this, &ClassNetwork::slotFillSSID);

    m_buttonWifiTest = new QPushButton(QStringLiteral("Testez la connexion"));
    m_buttonWifiTest->setStyleSheet(classVersion::StyleButtonRose());
    m_buttonWifiTest->setObjectName(QStringLiteral("wifiTest"));
    m_buttonWifiTest->hide();
    connect(m_buttonWifiTest, &QPushButton::clicked, this, &ClassNetwork::slotcheckWifi);
    m_buttonSignalTest = new QPushButton(QStringLiteral("Testez le signal"));
    m_buttonSignalTest->setStyleSheet(classVersion::StyleButtonRose());
    m_buttonSignalTest->setObjectName(QStringLiteral("signalTest"));
    m_buttonSignalTest->hide();
    connect(m_buttonSignalTest, &QPushButton::clicked, this, &ClassNetwork::slotcheckPuissance);

    m_labelResolution = new QLabel(tr("Résolution fixe (LargeurxHauteur) (pixels):"));
    m_buttonWidth = new QPushButton;
    m_buttonHeight = new QPushButton;
    for (QPushButton *b : {m_buttonWidth, m_buttonHeight})
        b->setStyleSheet(classVersion::StyleButtonRose());
    m_buttonTestResolution = new QToolButton;
    m_buttonTestResolution->setText(tr("Tester"));
    m_buttonTestResolution->setIcon(QIcon(QStringLiteral(":/images/size-light.svg")));
    m_buttonTestResolution->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Hidden here; LectureParam shows them on the Raspberry kinds only.
    for (QWidget *w : std::initializer_list<QWidget *>{m_labelResolution, m_buttonWidth, m_buttonHeight,
                                                       m_buttonTestResolution})
        w->hide();
    connect(m_buttonWidth, &QPushButton::clicked, this, &ClassNetwork::slotLargeur);
    connect(m_buttonHeight, &QPushButton::clicked, this, &ClassNetwork::slotHauteur);
    connect(m_buttonTestResolution, &QToolButton::clicked, this, &ClassNetwork::slotTestResolution);

    m_labelRotation = new QLabel(tr("Rotation de l'écran:"));
    m_comboRotation = new QComboBox;
    m_comboRotation->setObjectName(QStringLiteral("rotation"));
    m_buttonRestart = new QToolButton;
    m_buttonRestart->setText(tr("Redémarrer"));
    m_buttonRestart->setIcon(QIcon(QStringLiteral(":/images/Quit2.png")));
    m_buttonRestart->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    connect(m_buttonRestart, &QToolButton::clicked, this, &ClassNetwork::slotReboot);
    m_labelSound = new QLabel(tr("Sortie son:"));
    m_comboSound = new QComboBox;
    m_comboSound->setObjectName(QStringLiteral("sound"));
    m_labelTouch = new QLabel(tr("Tactile:"));
    m_comboTouch = new QComboBox;
    m_comboTouch->setObjectName(QStringLiteral("touch"));
    // These fire on every index change, including those caused by clear and addItems. That is why
    // the code that refills the combos holds a QSignalBlocker.
    connect(m_comboRotation, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ClassNetwork::slotOrientationChange);
    connect(m_comboSound, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &ClassNetwork::slotSoundChange);
    connect(m_comboTouch, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ClassNetwork::slotTactileChange);

    m_valider = new QPushButton;
    m_valider->setObjectName(QStringLiteral("valider"));
    m_valider->setIcon(QIcon(QStringLiteral(":/img/valider.png")));
    m_valider->setStyleSheet(classVersion::StyleButtonVert());
    connect(m_valider, &QPushButton::clicked, this, &ClassNetwork::slotSaveConfig);
    m_annuler = new QPushButton;
    m_annuler->setObjectName(QStringLiteral("annuler"));
    m_annuler->setIcon(QIcon(QStringLiteral(":/img/annuler.png")));
    m_annuler->setStyleSheet(classVersion::StyleButtonRond());
    connect(m_annuler, &QPushButton::clicked, this, &ClassNetwork::slotAnnuler);
}

void ClassNetwork::buildLayout()
{
    // Three titled frames (Wi-Fi, address, screen), placed as title/frame pairs in main rows 0-5.
    for (const QString &title : {tr("RESEAUX WIFI"), tr("ADRESSE IP"), tr("ECRAN")}) {
        auto *label = new QLabel(title);
        label->setStyleSheet(QStringLiteral("color: white"));
        m_titles << label;
        auto *frame = new QFrame;
        frame->setFrameShape(QFrame::NoFrame);
        m_frames << frame;
    }

    auto *wifi = new QGridLayout(m_frames.at(0));
    wifi->setColumnStretch(0, 1);
    wifi->setColumnStretch(1, 5);
    wifi->setColumnStretch(2, 1);
    wifi->addWidget(m_labels.at(6), 0, 0);
    wifi->addWidget(m_comboSsid, 0, 1);
    wifi->addWidget(m_refresh, 0, 2, 2, 1);
    wifi->addWidget(m_labelHidden, 1, 0);
    wifi->addWidget(m_checkHidden, 1, 1);
    wifi->addWidget(m_labels.at(4), 2, 0);
    wifi->addWidget(m_buttons.at(4), 2, 1, 1, 2);
    wifi->addWidget(m_labels.at(5), 3, 0);
    wifi->addWidget(m_buttons.at(5), 3, 1, 1, 2);
    wifi->addWidget(m_buttonWifiTest, 4, 0, 1, 3);
    wifi->addWidget(m_buttonSignalTest, 5, 0, 1, 3);

    auto *address = new QGridLayout(m_frames.at(1));
    address->addWidget(m_labelDhcp, 0, 0);
    address->addWidget(m_checkDhcp, 0, 1);
    for (int i = 0; i < 4; ++i) {
        address->addWidget(m_labels.at(i), i + 1, 0);
        address->addWidget(m_buttons.at(i), i + 1, 1);
    }

    auto *screen = new QGridLayout(m_frames.at(2));
    const int stretches[] = {1, 3, 3, 1};
    for (int c = 0; c < 4; ++c)
        screen->setColumnStretch(c, stretches[c]);
    for (QLabel *label : {m_labelResolution, m_labelRotation, m_labelSound, m_labelTouch})
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    screen->addWidget(m_labelResolution, 0, 0);
    screen->addWidget(m_buttonWidth, 0, 1);
    screen->addWidget(m_buttonHeight, 0, 2);
    screen->addWidget(m_buttonTestResolution, 0, 3, Qt::AlignCenter);
    screen->addWidget(m_labelRotation, 1, 0);
    screen->addWidget(m_comboRotation, 1, 1, 1, 2);
    screen->addWidget(m_buttonRestart, 1, 3, Qt::AlignCenter);
    screen->addWidget(m_labelSound, 2, 0);
    screen->addWidget(m_comboSound, 2, 1, 1, 2);
    screen->addWidget(m_labelTouch, 3, 0);
    screen->addWidget(m_comboTouch, 3, 1, 1, 2);

    auto *main = new QGridLayout(m_background);
    // Stretch 5 gives the Wi-Fi frame the most height and 3 goes to the address frame; row 6 holds
    // cancel and save.
    const int rowStretches[] = {1, 5, 1, 3, 1, 1, 1};
    for (int r = 0; r < 7; ++r)
        main->setRowStretch(r, rowStretches[r]);
    for (int s = 0; s < 3; ++s) {
        main->addWidget(m_titles.at(s), 2 * s, 0, 1, 2);
        main->addWidget(m_frames.at(s), 2 * s + 1, 0, 1, 2);
    }
    main->addWidget(m_annuler, 6, 0);
    main->addWidget(m_valider, 6, 1);
}

void ClassNetwork::log(const QString &text) const
{
    qDebug().noquote() << text;
}

// Logs lines like hh:mm:ss-->indiceCheckWifi:2, one per tick of a stage machine.
void ClassNetwork::logTick(const char *name, int stage) const
{
    log(korvo::now().toString(QStringLiteral("hh:mm:ss-->")) + QLatin1String(name) + QString::number(stage));
}

bool ClassNetwork::isRaspberryKind()
{
    const QString system = classVersion::System();
    return system == QLatin1String("raspberry3") || system == QLatin1String("raspberry4");
}

void ClassNetwork::showNotice(const QString &text, int seconds)
{
    // Falls back to the widget size until slotResize has set the panel.
    const int w = m_panelWidth > 0 ? m_panelWidth : width();
    const int h = m_panelHeight > 0 ? m_panelHeight : height();
    showMessageBox(text, 1, w, h, QString(), 0, seconds, this);
}

void ClassNetwork::showRotationNotice()
{
    // Closes by itself after 10 seconds, or earlier on OK.
    showMessageBox(tr("Mettez la rotation sur Automatique pour terminer"), 1, width(), height(), QString(), 0, 10,
                   this);
    // Only a save, which restarts the device, leaves the page now.
    m_annuler->setEnabled(false);
}

void ClassNetwork::showPage()
{
    // The settings are read, and the touch listing and network scan started, before the page is
    // shown.
    log(QStringLiteral("Lancement Configuration"));
    LectureParam(true);
    show();
    raise();
}

void ClassNetwork::saveOnRequest()
{
    log(QStringLiteral("slotSaveConfig()"));
    const QString system = classVersion::System();
    // Applies only on raspbian or the Raspberry kinds. It reloads the stored settings first, so
    // the save writes the stored values and the current screen combos, then starts the post-save
    // check that ends in a restart.
    if (system != QLatin1String("raspbian") && !isRaspberryKind())
        return;
    LectureParam(true);
    slotSaveConfig();
}

// ---- Layout ----

void ClassNetwork::slotResize(int w, int h, int)
{
    // Landscape gives a square panel 85 % of the height: 1000x600 gives 510x510 at (245, 45). In
    // portrait the width is 85 % of the screen width and the height 85 % of that.
    if (w > h) {
        m_panelWidth = int(0.85 * h);
        m_panelHeight = m_panelWidth;
        m_panelX = int((w - 0.85 * h) / 2);
        m_panelY = int((h - 0.85 * h) / 2);
    } else {
        m_panelWidth = int(0.85 * w);
        m_panelHeight = int(0.85 * m_panelWidth);
        m_panelX = int((w - 0.85 * w) / 2);
        m_panelY = int((h - 0.85 * w) / 2);
    }
    setGeometry(m_panelX, m_panelY, m_panelWidth, m_panelHeight);

    // Each side is clamped to at least 1 so that a zero size still yields a picture.
    const QSize size(qMax(1, m_panelWidth), qMax(1, m_panelHeight));
    const QPixmap rounded = setuppanel::roundedPicture(QStringLiteral(":/images/MessageBlue.png"), size);
    m_background->setPixmap(rounded);
    m_background->setScaledContents(true);
    // A new effect is made on each resize; setGraphicsEffect deletes the previous one.
    auto *shadow = new QGraphicsDropShadowEffect;
    shadow->setBlurRadius(15);
    shadow->setColor(QColor(0, 0, 0, 90));
    m_background->setGraphicsEffect(shadow);

    // The fonts scale with the panel: 510 px gives 9, 11 and 5 points.
    const QFont fieldFont(QStringLiteral("ARIAL"), qMax(1, m_panelWidth / 55), QFont::Normal);
    const QFont boldFont(QStringLiteral("ARIAL"), qMax(1, m_panelWidth / 45), QFont::Bold);
    const QFont smallFont(QStringLiteral("ARIAL"), qMax(1, m_panelWidth / 100), QFont::Normal);
    for (QWidget *w : std::initializer_list<QWidget *>{m_comboSsid, m_buttonWifiTest, m_buttonSignalTest,
                                                       m_comboRotation, m_buttonWidth, m_buttonHeight})
        w->setFont(boldFont);
    for (QLabel *l : qAsConst(m_labels))
        l->setFont(fieldFont);
    for (QPushButton *b : qAsConst(m_buttons))
        b->setFont(fieldFont);
    for (QLabel *l : qAsConst(m_titles))
        l->setFont(fieldFont);
    for (QWidget *w : std::initializer_list<QWidget *>{m_labelDhcp, m_labelHidden, m_labelResolution, m_labelRotation,
                                                       m_labelSound, m_labelTouch, m_comboSound, m_comboTouch})
        w->setFont(fieldFont);
    m_consoleInput->setFont(smallFont);
    m_consoleOutput->setFont(smallFont);
    const QSize toolIcon(m_panelWidth / 15, m_panelWidth / 15);
    for (QToolButton *t : {m_refresh, m_buttonRestart, m_buttonTestResolution}) {
        t->setFont(smallFont);
        t->setIconSize(toolIcon);
    }
    const QSize buttonIcon(m_panelWidth / 20, m_panelWidth / 20);
    m_valider->setIconSize(buttonIcon);
    m_annuler->setIconSize(buttonIcon);

    {
        // Blocked so that rebuilding the list cannot store index 0 through slotOrientationChange
        // before the stored value is restored.
        const QSignalBlocker blocker(m_comboRotation);
        m_comboRotation->clear();
        m_comboRotation->addItems({tr("Automatique"), tr("90° horaire"), tr("180°"), tr("90° AntiHoraire")});
        setComboFromScreen(m_comboRotation, netfiles::rotationTag);
    }
    {
        // Blocked for the same reason, so slotSoundChange does not overwrite the stored output.
        const QSignalBlocker blocker(m_comboSound);
        m_comboSound->clear();
        m_comboSound->addItems({QStringLiteral("HDMI"), QStringLiteral("JACK")});
        setComboFromScreen(m_comboSound, netfiles::soundTag);
    }
}

void ClassNetwork::setComboFromScreen(QComboBox *combo, const QString &tag)
{
    const QString value = getParam(tag, netfiles::screenFile);
    bool ok = false;
    const int index = value.toInt(&ok);
    // Only a stored number inside the combo's range is applied. Anything else leaves the current
    // index, which is 0 right after a refill; for example, 4 with four rotation entries is
    // ignored.
    if (isSet(value) && ok && index >= 0 && index < combo->count())
        combo->setCurrentIndex(index);
}

// ---- Load and save ----

void ClassNetwork::LectureParam(bool)
{
    log(QStringLiteral("cmdTactile->") + QStringLiteral("xinput list"));
    // The listing is skipped while xinput is still running, for example a matrix call from
    // slotOrientationChange. The touch combo then keeps its entries.
    if (m_processTactile->state() == QProcess::NotRunning) {
        m_tactileBytes.clear();
        m_processTactile->start(QStringLiteral("xinput"), {QStringLiteral("list")});
    }
    // Refresh stays disabled until scanEnded. Both the finished path and the failed-to-start path
    // of the scan reach it.
    m_refresh->setEnabled(false);

    const netfiles::NetworkSettings s = netfiles::NetworkSettings::load();
    // A change of check state here also runs slotChangeState, which restyles and enables or
    // disables the four address fields. With DHCP, their text is left as it was.
    if (!s.dhcp) {
        m_checkDhcp->setChecked(false);
        const QStringList values = {s.address, s.mask, s.gateway, s.dns};
        for (int i = 0; i < 4; ++i) {
            m_buttons.at(i)->setText(values.at(i));
            m_buttons.at(i)->setEnabled(true);
        }
        // m_prefix is what writeDhcpcdConf writes. The mask button's text reaches the dhcpcd file
        // only through this call.
        maskToPrefix(s.mask);
    } else {
        m_checkDhcp->setChecked(true);
        m_labels.at(0)->setEnabled(false);
        for (int i = 0; i < 4; ++i)
            m_buttons.at(i)->setEnabled(false);
    }
    m_checkHidden->setChecked(s.hidden);
    m_buttons.at(4)->setText(s.ssid);
    m_passphrase = s.passphrase;
    m_buttons.at(5)->setText(stars(m_passphrase));

    if (isRaspberryKind()) {
        for (QWidget *w : std::initializer_list<QWidget *>{m_labelResolution, m_buttonWidth, m_buttonHeight,
                                                           m_buttonTestResolution})
            w->show();
        m_buttonWidth->setText(netfiles::readValue(netfiles::widthTag, netfiles::screenFile));
        m_buttonHeight->setText(netfiles::readValue(netfiles::heightTag, netfiles::screenFile));
    }
    // On every kind, and silently: a rotation written over the network must
    // survive the save that follows it.
    {
        const QSignalBlocker rotation(m_comboRotation);
        const QSignalBlocker sound(m_comboSound);
        setComboFromScreen(m_comboRotation, netfiles::rotationTag);
        setComboFromScreen(m_comboSound, netfiles::soundTag);
    }

    // A new process for each scan; readResultConfigSSID or the failure handler deletes it.
    auto *scan = new QProcess(this);
    connect(scan, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &ClassNetwork::readResultConfigSSID);
    connect(scan, &QProcess::errorOccurred, this, [this, scan](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        log(QStringLiteral("WIFI GET SSID, script introuvable"));
        scanEnded(QString());
        scan->deleteLater();
    });
    log(QStringLiteral("WIFI GET SSID,command sending:") + QStringLiteral("/home/ZEMBO/DATA/ssid_search"));
    scan->start(korvo::systemPath(kScanScript), QStringList());
}

void ClassNetwork::slotSaveConfig()
{
    // Everything on the page goes into the stored settings, the passphrase from m_passphrase
    // rather than from the starred button.
    netfiles::NetworkSettings s;
    s.hidden = m_checkHidden->isChecked();
    s.ssid = m_buttons.at(4)->text();
    s.passphrase = m_passphrase;
    s.dhcp = m_checkDhcp->isChecked();
    s.address = m_buttons.at(0)->text();
    s.mask = m_buttons.at(1)->text();
    s.gateway = m_buttons.at(2)->text();
    s.dns = m_buttons.at(3)->text();
    s.save();

    // On the platforms that use the Linux network files, dhcpcd is always written, and
    // wpa_supplicant only when there is an SSID.
    if (netfiles::writesLinuxNetworkFiles()) {
        writeDhcpcdConf();
        if (!s.ssid.isEmpty())
            writeWpaSupplicantConf();
    }

    // An empty combo (the page never laid out) keeps the stored values.
    const int rotation = m_comboRotation->currentIndex();
    if (rotation >= 0)
        setParam(netfiles::rotationTag, QString::number(rotation), netfiles::screenFile);
    if (m_comboSound->currentIndex() >= 0)
        setParam(netfiles::soundTag, QString::number(m_comboSound->currentIndex()), netfiles::screenFile);
    // The Raspberry kinds store the fixed resolution. Plain raspbian writes the rotation to the
    // boot configuration instead.
    if (isRaspberryKind()) {
        setParam(netfiles::widthTag, m_buttonWidth->text(), netfiles::screenFile);
        setParam(netfiles::heightTag, m_buttonHeight->text(), netfiles::screenFile);
    } else if (classVersion::System() == QLatin1String("raspbian") && rotation >= 0) {
        // Only a Raspberry Pi boots from /boot/config.txt; a PC or Windows would get a stray file.
        setBootConfig(QStringLiteral("display_rotate"), QString::number(rotation));
    }

    // Every save ends in the post-save check, whose stage 100 shows the restart notice and
    // requests the restart.
    m_indiceCheckWifiWlan1 = 0;
    m_timerCheckWifiWlan1->setInterval(stageIntervalMs);
    m_timerCheckWifiWlan1->start();
}

// Returns whether netfiles accepted the mask. The prefix it derives is written into m_prefix for
// the dhcpcd file.
bool ClassNetwork::maskToPrefix(const QString &mask)
{
    return netfiles::maskToPrefix(mask, &m_prefix);
}

bool ClassNetwork::writeDhcpcdConf()
{
    if (!netfiles::writesLinuxNetworkFiles())
        return false;
    // The address fields are read from the buttons, but the mask goes in as m_prefix.
    netfiles::StaticAddress a;
    a.dhcp = m_checkDhcp->isChecked();
    a.address = m_buttons.at(0)->text();
    a.prefixText = m_prefix;
    a.gateway = m_buttons.at(2)->text();
    a.dns = m_buttons.at(3)->text();
    return netfiles::writeDhcpcdConf(a);
}

// The three wpa_supplicant writers differ only in the target file. Each returns false on platforms
// that do not use these files.
bool ClassNetwork::writeWpaSupplicantConf()
{
    return netfiles::writesLinuxNetworkFiles()
        && netfiles::writeWpaSupplicant(netfiles::WpaFile::Main, m_buttons.at(4)->text(), m_checkHidden->isChecked(),
                                        m_passphrase);
}

bool ClassNetwork::writeWpaSupplicantWlan0()
{
    return netfiles::writesLinuxNetworkFiles()
        && netfiles::writeWpaSupplicant(netfiles::WpaFile::Wlan0, m_buttons.at(4)->text(),
                                        m_checkHidden->isChecked(), m_passphrase);
}

bool ClassNetwork::writeWpaSupplicantWlan1()
{
    return netfiles::writesLinuxNetworkFiles()
        && netfiles::writeWpaSupplicant(netfiles::WpaFile::Wlan1, m_buttons.at(4)->text(),
                                        m_checkHidden->isChecked(), m_passphrase);
}

QString ClassNetwork::decodeSsidEscapes(const QString &text)
{
    return netfiles::decodeSsidEscapes(text);
}

// ---- Command process ----

bool ClassNetwork::startCommand(const QString &program, const QStringList &arguments)
{
    // One command at a time. A refused start returns false and leaves m_commandBytes and
    // m_outputReady untouched, so a stage that asked waits on the running command's output.
    if (m_processCommand->state() != QProcess::NotRunning) {
        log(QStringLiteral("ClassNetwork-> commande refusée, une autre est en cours: ") + program);
        return false;
    }
    // Cleared at each start so one command's output never mixes with the previous one.
    m_commandBytes.clear();
    m_processCommand->start(program, arguments);
    return true;
}

void ClassNetwork::readResultCommandOmx()
{
    const QByteArray chunk = m_processCommand->readAllStandardOutput();
    // Accumulated chunk by chunk; stages read only m_commandOutput, which is built when the
    // command ends.
    m_commandBytes += chunk;
    log(QStringLiteral("ClassNetwork->readyOut: ") + QString::fromLatin1(chunk));
}

void ClassNetwork::commandFinished()
{
    // Ready at the command's end, not per chunk: a stage must never decide on half an output.
    m_commandBytes += m_processCommand->readAllStandardOutput();
    // Decoded as Latin-1, so every byte maps to a character.
    m_commandOutput = QString::fromLatin1(m_commandBytes);
    m_outputReady = true;
}

// ---- Wi-Fi test ----

void ClassNetwork::slotcheckWifi()
{
    // Starts again at stage 0. The test button is disabled from stage 0 until stage 100 or 110, so
    // it cannot be clicked mid-test.
    m_indiceCheckWifi = 0;
    m_timerCheckWifi->setInterval(stageIntervalMs);
    m_timerCheckWifi->start();
}

void ClassNetwork::checkWifiConfig()
{
    logTick("indiceCheckWifi:", m_indiceCheckWifi);
    // Stage 0 marks the button as running and 1 runs iwconfig. Stage 2 picks the interface once
    // the output is in, and 3 writes its wpa_supplicant file. Stages 4-5 run reconfigure and wait
    // for OK; stages 6-7 poll status until COMPLETED. Then 100 marks success and 110 failure.
    // Stages 101 and 111 fall to default, which stops the timer.
    switch (m_indiceCheckWifi) {
    case 0:
        m_outputReady = false;
        m_buttonWifiTest->setStyleSheet(kRunningStyle);
        m_buttonWifiTest->setText(tr("Vérification en cours..."));
        m_buttonWifiTest->setEnabled(false);
        m_indiceCheckWifi = 1;
        break;
    case 1:
        m_outputReady = false;
        startCommand(QStringLiteral("iwconfig"), {});
        m_indiceCheckWifi = 2;
        break;
    case 2:
        // No deadline covers this wait; only commandFinished, after an end or a failed start,
        // releases it.
        if (!m_outputReady)
            break;
        log(m_commandOutput);
        // m_limit's deadline covers the file write and the reconfigure answer; stage 5 restarts it
        // for the status polls.
        m_limit->Start(wifiWriteLimitMs);
        // wlan1 is chosen whenever iwconfig mentions it anywhere.
        m_interface = m_commandOutput.contains(QLatin1String("wlan1")) ? QStringLiteral("wlan1")
                                                                       : QStringLiteral("wlan0");
        m_indiceCheckWifi = 3;
        break;
    case 3: {
        const bool written = m_interface == QLatin1String("wlan1") ? writeWpaSupplicantWlan1()
                                                                   : writeWpaSupplicantWlan0();
        // A failed write is retried on each tick until m_limit->isValid() returns 1, and then the
        // test fails.
        if (written) {
            m_indiceCheckWifi = 4;
        } else if (m_limit->isValid() == 1) {
            log(QStringLiteral("checkWifiConfig-> echec ecriture ") + m_interface);
            m_indiceCheckWifi = 110;
        }
        break;
    }
    case 4:
    case 6: {
        m_outputReady = false;
        // Runs sudo wpa_cli -i <interface> reconfigure at stage 4 and the same with status at
        // stage 6.
        const QStringList args = {QStringLiteral("wpa_cli"), QStringLiteral("-i"), m_interface,
                                  m_indiceCheckWifi == 4 ? QStringLiteral("reconfigure") : QStringLiteral("status")};
        log(QStringLiteral("checkWifiConfig->: sudo ") + args.join(QLatin1Char(' ')));
        startCommand(QStringLiteral("sudo"), args);
        m_indiceCheckWifi = m_indiceCheckWifi == 4 ? 5 : 7;
        break;
    }
    case 5:
        // OK may appear anywhere in the output. Until it does, the stage waits for m_limit.
        if (m_outputReady && m_commandOutput.contains(QLatin1String("OK"))) {
            m_limit->Start(wifiStateLimitMs);
            m_indiceCheckWifi = 6;
        } else if (m_limit->isValid() == 1) {
            m_indiceCheckWifi = 110;
        }
        break;
    case 7:
        // SCANNING, ASSOCIATING and DISCONNECTED send the machine back to stage 6 for another
        // status call, and COMPLETED moves on to 100. Any other state keeps stage 7 reading the
        // same output. The deadline check below runs afterwards, so on the tick m_limit reports 1
        // it sets 110 even after COMPLETED.
        if (m_outputReady && m_commandOutput.contains(QLatin1String("wpa_state"))) {
            const QString state = netfiles::wpaState(m_commandOutput);
            if (state == QLatin1String("SCANNING")) {
                m_buttonWifiTest->setText(QStringLiteral("Scan en cours..."));
                m_indiceCheckWifi = 6;
            } else if (state == QLatin1String("ASSOCIATING")) {
                m_buttonWifiTest->setText(QStringLiteral("Association en cours..."));
                m_indiceCheckWifi = 6;
            } else if (state == QLatin1String("DISCONNECTED")) {
                m_buttonWifiTest->setText(QStringLiteral("Déconnecté"));
                m_indiceCheckWifi = 6;
            } else if (state == QLatin1String("COMPLETED")) {
                m_buttonWifiTest->setText(QStringLiteral("Connecté"));
                m_indiceCheckWifi = 100;
            }
        }
        if (m_limit->isValid() == 1)
            m_indiceCheckWifi = 110;
        break;
    case 100:
        // After one tick at 101, default resets the stage to 0 and stops the timer.
        m_buttonWifiTest->setStyleSheet(kPassedStyle);
        m_buttonWifiTest->setText(tr("Vérification terminée avec succès"));
        m_buttonWifiTest->setEnabled(true);
        m_indiceCheckWifi = 101;
        break;
    case 110:
        m_buttonWifiTest->setStyleSheet(kFailedStyle);
        m_buttonWifiTest->setText(tr("Vérification terminée sans succès"));
        m_buttonWifiTest->setEnabled(true);
        m_indiceCheckWifi = 111;
        break;
    default:
        m_indiceCheckWifi = 0;
        m_timerCheckWifi->stop();
        break;
    }
}

// ---- Signal test ----

void ClassNetwork::slotcheckPuissance()
{
    // A click while idle starts the loop. A click while it runs moves it to stage 100, which ends
    // it on the next ticks.
    if (m_indiceCheckPuissance == 0) {
        m_timerCheckPuissance->setInterval(stageIntervalMs);
        m_timerCheckPuissance->start();
    } else {
        m_indiceCheckPuissance = 100;
    }
}

void ClassNetwork::checkWifiPuissance()
{
    logTick("indiceCheckPuissance:", m_indiceCheckPuissance);
    // Stage 0 proceeds only if the Wi-Fi test button is enabled, meaning no Wi-Fi test runs, and
    // then disables it; otherwise the machine goes 110, 111, then reset. Stages 1 and 2 loop: read
    // /proc/net/wireless, show the percentage, read again, until a click sends it to 100, which
    // re-enables the Wi-Fi button.
    switch (m_indiceCheckPuissance) {
    case 0:
        m_buttonSignalTest->setStyleSheet(kRunningStyle);
        m_buttonSignalTest->setText(tr("Test en cours..."));
        if (m_buttonWifiTest->isEnabled()) {
            m_buttonWifiTest->setEnabled(false);
            m_indiceCheckPuissance = 1;
        } else {
            m_indiceCheckPuissance = 110;
        }
        break;
    case 1: {
        const QString wireless = korvo::systemPath(QStringLiteral("/proc/net/wireless"));
        log(QStringLiteral("cat ") + wireless);
        // Cleared only here: a refused signal test must not drop the output
        // a running Wi-Fi test still waits for.
        m_outputReady = false;
        startCommand(QStringLiteral("cat"), {wireless});
        m_indiceCheckPuissance = 2;
        break;
    }
    case 2: {
        if (!m_outputReady)
            break;
        log(m_commandOutput);
        QString shown;
        // Only the interface chosen by the last Wi-Fi test is shown. With m_interface still empty
        // nothing matches, and the machine stays at stage 2 until a click.
        if (m_commandOutput.contains(QLatin1String("wlan1")) && m_interface == QLatin1String("wlan1"))
            shown = QStringLiteral("wlan1");
        else if (m_commandOutput.contains(QLatin1String("wlan0")) && m_interface == QLatin1String("wlan0"))
            shown = QStringLiteral("wlan0");
        if (shown.isEmpty())
            break;
        int percent = 0;
        netfiles::signalPercent(m_commandOutput, shown, &percent);
        const QString label = shown == QLatin1String("wlan1") ? tr("Force du signal (wlan1)= ")
                                                              : tr("Force du signal (wlan0)= ");
        m_buttonSignalTest->setText(label + QString::number(percent) + QLatin1Char('%'));
        m_indiceCheckPuissance = 1;
        break;
    }
    case 100:
        m_buttonWifiTest->setEnabled(true);
        m_indiceCheckPuissance = 101;
        break;
    case 110:
        m_indiceCheckPuissance = 111;
        break;
    // Default restores the button and stops the timer, whether it is reached from 101 or 111.
    default:
        m_buttonSignalTest->setText(QStringLiteral("Testez le signal"));
        m_buttonSignalTest->setStyleSheet(classVersion::StyleButtonRose());
        m_indiceCheckPuissance = 0;
        m_timerCheckPuissance->stop();
        break;
    }
}

// ---- Post-save check and restart ----

bool ClassNetwork::postSaveRunning() const
{
    // True while the post-save machine is ticking.
    return m_timerCheckWifiWlan1->isActive();
}

bool ClassNetwork::processesIdle() const
{
    // True only when both the command process and the touch process are idle.
    return m_processCommand->state() == QProcess::NotRunning && m_processTactile->state() == QProcess::NotRunning;
}

void ClassNetwork::checkWifiWlan1()
{
    logTick("indiceCheckWifiWlan1:", m_indiceCheckWifiWlan1);
    // Stage 0 runs iwconfig with a postSaveLimitMs deadline, and 1 branches on whether wlan1
    // appears. Stage 2 writes the wlan1 file and 3 passes straight to 100. Stage 100 shows the
    // restart notice and requests the restart.
    switch (m_indiceCheckWifiWlan1) {
    case 0:
        m_outputReady = false;
        m_postSaveLimit->Start(postSaveLimitMs);
        // If a Wi-Fi test command is running, this start is refused. Stage 1 then takes that
        // command's end, or the deadline.
        startCommand(QStringLiteral("iwconfig"), {});
        m_indiceCheckWifiWlan1 = 1;
        break;
    case 1:
        if (m_outputReady) {
            m_indiceCheckWifiWlan1 = m_commandOutput.contains(QLatin1String("wlan1")) ? 2 : 100;
        } else if (m_postSaveLimit->isValid() == 1) {
            // No answer at all: taken as no second adapter, the restart goes on.
            log(QStringLiteral("checkWifiWlan1-> pas de reponse d'iwconfig, pas de wlan1"));
            m_indiceCheckWifiWlan1 = 100;
        }
        break;
    case 2:
        m_outputReady = false;
        log(QStringLiteral(" Suppression wpa_supplicant.conf et ajout wpa_supplicant-wlan1.conf "));
        writeWpaSupplicantWlan1();
        m_indiceCheckWifiWlan1 = 3;
        break;
    case 3:
        m_indiceCheckWifiWlan1 = 100;
        break;
    case 100:
        // The timer is stopped before the notice, because showMessageBox runs a modal loop for
        // restartNoticeSeconds in which the timer would otherwise fire stage 100 again.
        m_timerCheckWifiWlan1->stop();
        showNotice(tr("REDEMARRAGE DANS 3 Secondes"), restartNoticeSeconds);
        slotReboot(true);
        break;
    default:
        m_timerCheckWifiWlan1->stop();
        break;
    }
}

void ClassNetwork::slotReboot(bool)
{
    // The restart is requested through setuppanel, with this page as the requester.
    setuppanel::requestRestart(this, QStringLiteral("ClassNetwork->"));
}

// ---- Scan ----

void ClassNetwork::readResultConfigSSID(int, QProcess::ExitStatus)
{
    log(QStringLiteral("RESULT SSIDA:"));
    // The scan process is found through sender(), so a direct call with no sender does nothing.
    auto *process = qobject_cast<QProcess *>(sender());
    if (!process)
        return;
    const QString text = QString::fromUtf8(process->readAllStandardOutput());
    log(QStringLiteral("RESULT SSID:") + text);
    // Output is read before the process is handed to deleteLater.
    process->deleteLater();
    scanEnded(text);
}

void ClassNetwork::scanEnded(const QString &output)
{
    QStringList names;
    // The combo is rebuilt on every scan; names are added only when the parse succeeds.
    const bool parts = netfiles::parseSsidScan(output, &names);
    m_comboSsid->clear();
    m_comboSsid->addItem(QStringLiteral("------"));
    if (parts) {
        m_comboSsid->addItems(names);
        m_scanFilled = true;
    }
    // Once any scan has filled the list, the entry that matches the SSID button's text exactly,
    // including case, is selected.
    if (m_scanFilled) {
        const int found = m_comboSsid->findText(m_buttons.at(4)->text(), Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (found >= 0)
            m_comboSsid->setCurrentIndex(found);
    }
    m_refresh->setEnabled(true);
}

void ClassNetwork::slotFillSSID(int number)
{
    // Before the first successful scan, picking an entry leaves the SSID button unchanged.
    if (m_scanFilled)
        m_buttons.at(4)->setText(m_comboSsid->itemText(number));
}

// ---- Fields ----

QString ClassNetwork::typeOnKeypad(const QString &prompt, const QString &text)
{
    // The keypad has no parent and is sized by the panel. exec blocks until it closes, then
    // getText is returned without checking how it closed.
    NumClavier keypad(true, m_panelWidth, m_panelHeight, nullptr);
    keypad.setPrompt(prompt, text, QString());
    keypad.setWindowFlags(keypad.windowFlags() | Qt::Popup | Qt::FramelessWindowHint);
    keypad.exec();
    return keypad.getText();
}

bool ClassNetwork::passphraseRefused(const QString &passphrase)
{
    // A refused passphrase shows a three-second notice, and the caller then leaves m_passphrase
    // unchanged.
    if (netfiles::passphraseAcceptable(passphrase))
        return false;
    showNotice(tr("Mot de passe refusé: pas de guillemet ni de caractère de contrôle"), 3);
    return true;
}

void ClassNetwork::slotClavierCentralisation(QAbstractButton *button, int number)
{
    // Fields 0-3 use the numeric keypad. When the typed mask is rejected, a notice is shown and
    // m_prefix is recomputed from the previous mask, so it keeps matching the button.
    if (number >= 0 && number <= 3) {
        const QString typed = typeOnKeypad(m_labels.at(number)->text(), button->text());
        if (number == 1 && !maskToPrefix(typed)) {
            showNotice(tr("Problème sur le masque réseau!!!"), 3);
            maskToPrefix(button->text());
            return;
        }
        button->setText(typed);
        return;
    }
    // The passphrase keyboard starts masked (clearText false) with the real passphrase; the button
    // only ever shows stars.
    if (number == 5) {
        ClassClavier keyboard(m_panelWidth, m_panelHeight, nullptr, false);
        keyboard.setPrompt(m_labels.at(5)->text(), m_passphrase);
        keyboard.setWindowFlags(keyboard.windowFlags() | Qt::Popup | Qt::FramelessWindowHint);
        keyboard.exec();
        const QString typed = keyboard.getText();
        if (passphraseRefused(typed))
            return;
        m_passphrase = typed;
        button->setText(stars(typed));
        return;
    }
    // Any other field uses the keyboard in clear. An id outside m_labels falls back to label 4's
    // prompt.
    ClassClavier keyboard(m_panelWidth, m_panelHeight, nullptr, true);
    keyboard.setPrompt(m_labels.value(number, m_labels.at(4))->text(), button->text());
    keyboard.setWindowFlags(keyboard.windowFlags() | Qt::Popup | Qt::FramelessWindowHint);
    keyboard.exec();
    button->setText(keyboard.getText());
}

void ClassNetwork::slotChangeState(bool value)
{
    // Checking DHCP greys out and disables the four address fields and their labels; unchecking
    // restores them.
    for (int i = 0; i < 4; ++i) {
        m_buttons.at(i)->setEnabled(!value);
        m_buttons.at(i)->setStyleSheet(value ? kFieldDisabledStyle : kFieldEnabledStyle);
        m_labels.at(i)->setStyleSheet(value ? QStringLiteral("color: DarkGray") : QStringLiteral("color: white"));
    }
}

void ClassNetwork::slotLargeur()
{
    m_buttonWidth->setText(typeOnKeypad(tr("Largeur(pixels)"), m_buttonWidth->text()));
}

void ClassNetwork::slotHauteur()
{
    m_buttonHeight->setText(typeOnKeypad(tr("Hauteur(pixels)"), m_buttonHeight->text()));
}

// ---- Screen ----

void ClassNetwork::slotTestResolution()
{
    // Both values must pass isNumber before they reach xrandr. For example, 1280 and 720 give
    // xrandr -s 1280x720.
    if (!isRaspberryKind())
        return;
    const QString w = m_buttonWidth->text();
    const QString h = m_buttonHeight->text();
    if (!netfiles::isNumber(w) || !netfiles::isNumber(h)) {
        log(QStringLiteral("slotTestResolution-> taille refusee: ") + w + QLatin1Char('x') + h);
        return;
    }
    log(QStringLiteral("xrandr -s ") + w + QLatin1Char('x') + h);
    startCommand(QStringLiteral("xrandr"), {QStringLiteral("-s"), w + QLatin1Char('x') + h});
}

void ClassNetwork::slotOrientationChange(int index)
{
    log(QStringLiteral("slotOrientationChange, index=") + QString::number(index));
    // The rotation is stored on every kind. Applying it live, and turning the touch matrix with
    // it, happens only on the Raspberry kinds.
    netfiles::setScreenValueWhenDifferent(netfiles::rotationTag, QString::number(index));
    if (!isRaspberryKind())
        return;
    // The xrandr start may be refused while another command runs; the stored rotation stays
    // written either way.
    startCommand(QStringLiteral("xrandr"), netfiles::rotationArguments(index));
    const QString touchId = getParam(netfiles::touchIdTag, netfiles::screenFile);
    // With no stored touch device (unset or 0), only the screen rotates.
    if (!isSet(touchId) || touchId == QLatin1String("0"))
        return;
    if (!netfiles::isNumber(touchId)) {
        log(QStringLiteral("slotOrientationChange-> id tactile refuse"));
        return;
    }
    // While xinput is busy, the touch matrix is not updated for this change.
    if (m_processTactile->state() != QProcess::NotRunning) {
        log(QStringLiteral("slotOrientationChange-> xinput occupe"));
        return;
    }
    m_tactileBytes.clear();
    m_processTactile->start(QStringLiteral("xinput"), netfiles::touchMatrixArguments(touchId, index));
}

void ClassNetwork::slotSoundChange(int index)
{
    log(QStringLiteral("slotSoundChange, index=") + QString::number(index));
    netfiles::setScreenValueWhenDifferent(netfiles::soundTag, QString::number(index));
}

void ClassNetwork::slotTactileChange(int index)
{
    log(QStringLiteral("slotTactileChange, index=") + QString::number(index));
    netfiles::setScreenValueWhenDifferent(netfiles::touchIndexTag, QString::number(index));
    // Entry 0 is the placeholder, so choosing it keeps the stored touch id.
    if (m_comboTouch->currentIndex() != 0)
        netfiles::setScreenValueWhenDifferent(netfiles::touchIdTag,
                                              netfiles::touchIdOfEntry(m_comboTouch->currentText()));
}

void ClassNetwork::readResultCommandTactile()
{
    const QByteArray chunk = m_processTactile->readAllStandardOutput();
    m_tactileBytes += chunk;
    log(QStringLiteral("ClassNetwork tactile->readyOut: ") + QString::fromLatin1(chunk));
}

void ClassNetwork::finishedTactile(int exitCode, QProcess::ExitStatus exitStatus)
{
    log(QStringLiteral("CmdLine->finishedTactile: ") + QString::number(exitCode) + QLatin1Char('/')
        + QString::number(int(exitStatus)));
    // The rest of the output is read before decoding, and the buffer is cleared for the next run.
    m_tactileBytes += m_processTactile->readAllStandardOutput();
    const QString listing = QString::fromLatin1(m_tactileBytes);
    m_tactileBytes.clear();
    // A set-prop call ends here too; only a listing refills the combo.
    if (!m_processTactile->arguments().startsWith(QStringLiteral("list")))
        return;
    {
        // Blocked so the refill cannot store index 0 through slotTactileChange.
        const QSignalBlocker blocker(m_comboTouch);
        m_comboTouch->clear();
        m_comboTouch->addItem(QStringLiteral("------"));
        m_comboTouch->addItems(netfiles::slavePointerEntries(listing));
    }
    const QString stored = getParam(netfiles::touchIndexTag, netfiles::screenFile);
    bool ok = false;
    const int index = stored.toInt(&ok);
    // The stored entry is restored only if it is in range: stored 2 with three devices plus the
    // placeholder selects the second device. This call is not blocked, so a change from 0 runs
    // slotTactileChange, which writes the index back together with the entry's touch id.
    m_comboTouch->setCurrentIndex(isSet(stored) && ok && index >= 0 && index < m_comboTouch->count() ? index : 0);
}

void ClassNetwork::slotAnnuler()
{
    // Stops the two test machines and resets their stages so the next click starts at 0. A running
    // post-save check is not stopped.
    m_timerCheckWifi->stop();
    m_timerCheckPuissance->stop();
    m_indiceCheckWifi = 0;
    m_indiceCheckPuissance = 0;
    hide();
    lower();
    emit signalButtonAnnuler();
}

void ClassNetwork::keyPressEvent(QKeyEvent *event)
{
    // Other keys are neither handled here nor passed to the base class.
    if (event->key() == Qt::Key_Escape)
        emit signalToPageConfig();
}

// ---- Administration console ----

void ClassNetwork::buildConsole()
{
    // The console areas are owned through unique_ptr without a parent, and stay hidden; the only
    // other use here is setting their font.
    for (std::unique_ptr<QTextEdit> *area : {&m_consoleInput, &m_consoleOutput}) {
        area->reset(new QTextEdit);
        (*area)->setPlainText(QStringLiteral("Console Administration\n"));
        (*area)->hide();
    }
    m_processConsole = new QProcess(this);
    // The console output is read once, when the command ends.
    connect(m_processConsole, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &ClassNetwork::readResultCommandConsole);
    connect(m_processConsole, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            log(QStringLiteral("Console-> commande introuvable: ") + m_processConsole->program());
    });
}

void ClassNetwork::slotGetEditText()
{
    // The last non-blank line of the input area is the command. For example, ls -l /tmp runs ls
    // with -l and /tmp.
    const QStringList lines = m_consoleInput->toPlainText().split(QLatin1Char('\n'));
    QString line;
    for (auto it = lines.crbegin(); it != lines.crend() && line.isEmpty(); ++it)
        line = it->trimmed();
    // No shell: the line is a program and its arguments.
    const QStringList words = QProcess::splitCommand(line);
    if (words.isEmpty())
        return;
    // One console command at a time; a second one is only logged.
    if (m_processConsole->state() != QProcess::NotRunning) {
        log(QStringLiteral("Console-> commande refusée, une autre est en cours: ") + words.first());
        return;
    }
    log(QStringLiteral("Console-> ") + words.first());
    m_processConsole->start(words.first(), words.mid(1));
}

void ClassNetwork::readResultCommandConsole()
{
    const QString output = QString::fromLocal8Bit(m_processConsole->readAllStandardOutput());
    QTextCursor end(m_consoleOutput->document());
    end.movePosition(QTextCursor::End);
    // New output is appended at the end, followed by a newline.
    end.insertText(output + QLatin1Char('\n'));
}

// ---- Directory dialog ----

void ClassNetwork::slotButtonFileSearch()
{
    // The chosen folder is only logged; it is empty when the dialog is cancelled.
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Select a Directory"));
    log(QStringLiteral("slotButtonFileSearch-> ") + folder);
}

// ---- Windows fixed-address sequence ----
// ping.exe tells whether another device already answers on the address,
// ipconfig names the connected adapter, netsh sets its address and then its
// name server.

void ClassNetwork::checkIpConfig()
{
    // A sequence already running keeps its state, and a second request is only logged.
    if (m_ipStep != IpStep::Idle) {
        log(QStringLiteral("checkIpConfig-> déjà en cours"));
        return;
    }
    m_ipTarget = {m_buttons.at(0)->text(), m_buttons.at(1)->text(), m_buttons.at(2)->text(),
                  m_buttons.at(3)->text()};
    // The fields are checked before any program runs. A refused field ends the sequence at once
    // with the invalid-address notice.
    const QString refused = winaddress::refusedField(m_ipTarget);
    if (!refused.isEmpty()) {
        endIpConfig(false, tr("Adresse IP invalide!!!"), QStringLiteral("checkIpConfig-> champ refusé: ") + refused);
        return;
    }
    m_ipAnswered = false;
    m_ipAdapter.clear();
    m_boxIp->setMessage(tr("Configuration IP en cours..."));
    m_boxIp->show();
    // Each step's finished signal goes to its own slot, which checks the step and the sender
    // before acting.
    startIpProgram(IpStep::Ping, QStringLiteral("ping.exe"), winaddress::pingArguments(m_ipTarget.address),
                   &ClassNetwork::readResult);
}

void ClassNetwork::startIpProgram(IpStep step, const QString &program, const QStringList &arguments,
                                  void (ClassNetwork::*outputSlot)())
{
    // The step is set first. The previous process is disconnected before deleteLater, so its late
    // signals reach no slot.
    m_ipStep = step;
    if (m_processIp) {
        m_processIp->disconnect(this);
        m_processIp->deleteLater();
    }
    m_processIp = new QProcess(this);
    connect(m_processIp, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this, outputSlot);
    // The program name is captured by value for the failure message.
    connect(m_processIp, &QProcess::errorOccurred, this, [this, program](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            endIpConfig(false, tr("Configuration IP impossible!!!"),
                        QStringLiteral("checkIpConfig-> commande introuvable: ") + program);
    });
    log(QStringLiteral("checkIpConfig-> ") + program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')));
    m_processIp->start(program, arguments);
}

QString ClassNetwork::takeIpOutput(const char *program)
{
    const QString output = QString::fromLocal8Bit(m_processIp->readAllStandardOutput());
    log(QStringLiteral("checkIpConfig-> ") + QLatin1String(program) + QStringLiteral(": ") + output);
    return output;
}

void ClassNetwork::readResult()
{
    // Ignores any finish that is not the current ping.
    if (m_ipStep != IpStep::Ping || sender() != m_processIp)
        return;
    // Whether the address answered is kept for the adapter step, which decides with it.
    m_ipAnswered = winaddress::pingAnswered(takeIpOutput("ping.exe"));
    startIpProgram(IpStep::Adapter, QStringLiteral("ipconfig"), {}, &ClassNetwork::readResultGetNetworkName);
}

void ClassNetwork::readResultGetNetworkName()
{
    if (m_ipStep != IpStep::Adapter || sender() != m_processIp)
        return;
    const winaddress::Adapter adapter = winaddress::connectedAdapter(takeIpOutput("ipconfig"));
    if (adapter.name.isEmpty()) {
        endIpConfig(false, tr("Configuration IP impossible!!!"),
                    QStringLiteral("checkIpConfig-> aucune carte réseau avec une adresse IPv4"));
        return;
    }
    // The adapter that already holds the address answers the ping itself.
    if (m_ipAnswered && adapter.address != m_ipTarget.address) {
        endIpConfig(false, tr("Adresse IP déjà utilisée!!!"),
                    QStringLiteral("checkIpConfig-> ") + m_ipTarget.address + QStringLiteral(" répond déjà"));
        return;
    }
    // The adapter name is reused for the DNS step.
    m_ipAdapter = adapter.name;
    startIpProgram(IpStep::Address, QStringLiteral("netsh"),
                   winaddress::netshAddressArguments(m_ipAdapter, m_ipTarget), &ClassNetwork::readResultConfigNetwork);
}

void ClassNetwork::readResultConfigNetwork()
{
    if ((m_ipStep != IpStep::Address && m_ipStep != IpStep::Dns) || sender() != m_processIp)
        return;
    takeIpOutput("netsh");
    // A netsh that crashed or exited with a non-zero code stops the sequence with the failure
    // notice.
    if (m_processIp->exitStatus() != QProcess::NormalExit || m_processIp->exitCode() != 0) {
        const QString code = QString::number(m_processIp->exitCode());
        endIpConfig(false, tr("Configuration IP impossible!!!"),
                    QStringLiteral("checkIpConfig-> netsh a échoué, code ") + code);
        return;
    }
    // The address step passes to the DNS step through the same slot; the DNS step ends the
    // sequence with success.
    if (m_ipStep == IpStep::Address) {
        startIpProgram(IpStep::Dns, QStringLiteral("netsh"), winaddress::netshDnsArguments(m_ipAdapter, m_ipTarget),
                       &ClassNetwork::readResultConfigNetwork);
        return;
    }
    endIpConfig(true, QString(), QStringLiteral("checkIpConfig-> adresse fixe appliquée sur ") + m_ipAdapter);
}

void ClassNetwork::endIpConfig(bool applied, const QString &notice, const QString &logLine)
{
    // Idle is set first, so checkIpConfig accepts a new request from here on.
    m_ipStep = IpStep::Idle;
    log(logLine);
    if (applied) {
        m_boxIp->hide();
        emit signalInfosave();
    } else {
        // The reason stays on screen until OK.
        m_boxIp->setMessage(notice);
        m_boxIp->show();
    }
    // Emitted on success and on failure alike.
    emit signalToPageConfig();
}
