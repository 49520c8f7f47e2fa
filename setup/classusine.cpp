/*
 * Builds and runs the factory screen: a grid of fifteen captioned rows, where editable values are
 * buttons and read-only ones are labels filled from version and system information. LectureParam
 * loads stored values through m_config, keeps the result as m_reference and shows it. The editors
 * change nothing but button text, all except the remote-control row behind an access-code check.
 * slotSaveConfig reads the button texts back into UsineValues and hands them with m_reference to
 * m_config.save. It then shows the restart notice, requests a restart and runs the quit hook. The
 * reset row's armed state lives only in its button text.
 */
#include "classusine.h"

#include "classbox.h"
#include "classclavier.h"
#include "classversion.h"
#include "datapath.h"
#include "numclavier.h"
#include "setuppanel.h"

#include <QCoreApplication>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSysInfo>

namespace {

// Red fill with white text sets the full-reset button apart; hover darkens the red.
const QString kResetStyle = QStringLiteral(
    "QPushButton       {background-color:rgba(255,0,0,100%);color: rgba(255,255,255,100%);border-radius: 2px;"
    "border-style: outset;border-width: 1px;border-color: rgba(50,50,50,80%);}"
    "QPushButton:hover {background-color:rgba(200,0,0,80%);}");

} // namespace

ClassUsine::ClassUsine(QWidget *parent)
    : QWidget(parent)
    , m_quit([] { QCoreApplication::quit(); })
{
    // The grid is laid on this label so the pixmap set in slotResize sits behind every row.
    m_background = new QLabel(this);
    auto *grid = new QGridLayout(m_background);

    const QStringList captions = {tr("Compte:"),   tr("Numéro de série:"), tr("Marque:"),  tr("Modèle:"),
                                  tr("Version:"),  tr("Chemin:"),          tr("Code:"),    tr("Sytème:"),
                                  tr("Produit:"),  tr("Version système:"), tr("Kernel:"),  tr("Serveur:"),
                                  tr("Websocket:"), tr("Ivrel:"),          tr("Télécommande:")};
    // Caption index equals grid row. LectureParam relies on this when it hides captions 11 and 12
    // together with the server and WebSocket buttons.
    for (int row = 0; row < captions.size(); ++row) {
        auto *caption = new QLabel(captions.at(row));
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(caption, row, 0);
        m_captions << caption;
    }

    m_compte = valueButton(QStringLiteral("compte"), QString());
    m_serial = valueButton(QStringLiteral("serial"), QString());
    // Pointers to the label fields let one loop create each label and append it in row order. The
    // placement loop below puts m_valueLabels[i] at row 2 + i, so this order must stay Marque
    // through Kernel.
    QList<QLabel **> labels = {&m_marque, &m_model,   &m_version,        &m_chemin, &m_code,
                               &m_system, &m_product, &m_productVersion, &m_kernel};
    for (QLabel **label : labels) {
        *label = new QLabel;
        m_valueLabels << *label;
    }
    // These defaults show only until LectureParam replaces them with loaded values.
    m_serveur = valueButton(QStringLiteral("serveur"), classVersion::NomDeDomaine());
    m_webSocket = valueButton(QStringLiteral("websocket"), classVersion::WebSocket());
    m_camera = valueButton(QStringLiteral("ivrel"), QStringLiteral("127.0.0.1"));
    m_telecommande = valueButton(QStringLiteral("telecommande"), QStringLiteral("0"));

    // Widgets created without a parent are reparented to m_background when the grid takes them.
    grid->addWidget(m_compte, 0, 1);
    grid->addWidget(m_serial, 1, 1);
    for (int i = 0; i < m_valueLabels.size(); ++i)
        grid->addWidget(m_valueLabels.at(i), 2 + i, 1);
    grid->addWidget(m_serveur, 11, 1);
    grid->addWidget(m_webSocket, 12, 1);
    grid->addWidget(m_camera, 13, 1);
    grid->addWidget(m_telecommande, 14, 1);

    // This text doubles as state: shownValues treats any other text as an armed reset.
    m_reset = new QPushButton(tr("RESET COMPLET"));
    m_reset->setObjectName(QStringLiteral("reset"));
    m_reset->setStyleSheet(kResetStyle);
    grid->addWidget(m_reset, 15, 0, 1, 2);

    m_annuler = new QPushButton;
    m_annuler->setObjectName(QStringLiteral("annuler"));
    m_annuler->setIcon(QIcon(QStringLiteral(":/img/annuler.png")));
    m_annuler->setStyleSheet(classVersion::StyleButtonRond());
    m_valider = new QPushButton;
    m_valider->setObjectName(QStringLiteral("valider"));
    m_valider->setIcon(QIcon(QStringLiteral(":/img/valider.png")));
    m_valider->setStyleSheet(classVersion::StyleButtonVert());
    grid->addWidget(m_annuler, 16, 0);
    grid->addWidget(m_valider, 16, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 3);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);
    layout->addWidget(m_background);

    connect(m_compte, &QPushButton::clicked, this, &ClassUsine::slotCompte);
    connect(m_serial, &QPushButton::clicked, this, &ClassUsine::slotSerial);
    connect(m_serveur, &QPushButton::clicked, this, &ClassUsine::slotServeur);
    connect(m_webSocket, &QPushButton::clicked, this, &ClassUsine::slotServeurWebSocket);
    connect(m_camera, &QPushButton::clicked, this, &ClassUsine::slotIpCamera);
    connect(m_telecommande, &QPushButton::clicked, this, &ClassUsine::slotSynch);
    connect(m_reset, &QPushButton::clicked, this, &ClassUsine::slotReset);
    connect(m_annuler, &QPushButton::clicked, this, &ClassUsine::slotAnnuler);
    connect(m_valider, &QPushButton::clicked, this, &ClassUsine::slotSaveConfig);
    // The screen starts hidden.
    hide();
}

ClassUsine::~ClassUsine() = default;

QPushButton *ClassUsine::valueButton(const QString &name, const QString &text)
{
    // Every value button is registered in m_valueButtons so slotResize can size its font, and
    // expands to fill its grid cell.
    auto *button = new QPushButton(text);
    button->setObjectName(name);
    button->setStyleSheet(classVersion::StyleButton());
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_valueButtons << button;
    return button;
}

// ---- Values ----

UsineValues ClassUsine::shownValues() const
{
    UsineValues values;
    values.account = m_compte->text();
    values.serial = m_serial->text();
    values.server = m_serveur->text();
    values.webSocket = m_webSocket->text();
    values.camera = m_camera->text();
    values.remote = m_telecommande->text();
    // Any text other than the translated "RESET COMPLET", such as "RESET ACTIVE", counts as armed.
    values.resetArmed = m_reset->text() != tr("RESET COMPLET");
    return values;
}

void ClassUsine::showValues(const UsineValues &values)
{
    m_compte->setText(values.account);
    m_serial->setText(values.serial);
    m_serveur->setText(values.server);
    m_webSocket->setText(values.webSocket);
    m_camera->setText(values.camera);
    m_telecommande->setText(values.remote);
    // The inverse of shownValues: the armed flag turns back into one of the two button texts.
    m_reset->setText(values.resetArmed ? tr("RESET ACTIVE") : tr("RESET COMPLET"));
}

// The bool argument is ignored. Identity labels are refilled on each call.
void ClassUsine::LectureParam(bool)
{
    // A reopened screen starts from the files again: nothing armed.
    UsineValues shown = shownValues();
    shown.resetArmed = false;
    m_reference = m_config.load(shown);
    showValues(m_reference);

    m_marque->setText(classVersion::Marque());
    m_model->setText(classVersion::Model());
    m_version->setText(classVersion::Version());
    m_chemin->setText(dataPath(QString()));
    const QString code = m_config.agencyCode();
    // The literal text "NULL" leaves the code label as it was, which is empty on the first open.
    if (code != QLatin1String("NULL"))
        m_code->setText(code);
    m_system->setText(classVersion::System());
    m_product->setText(QSysInfo::prettyProductName());
    m_productVersion->setText(QSysInfo::productVersion());
    m_kernel->setText(QSysInfo::kernelVersion());

    // Both the button and its caption follow the same known flag, so the row disappears as a
    // whole.
    m_serveur->setVisible(m_config.serverKnown());
    m_captions.at(11)->setVisible(m_config.serverKnown());
    m_webSocket->setVisible(m_config.webSocketKnown());
    m_captions.at(12)->setVisible(m_config.webSocketKnown());
}

// ---- Editors ----

QString ClassUsine::typeOnKeypad(bool clearText, const QString &prompt, const QString &text)
{
    // exec() blocks until the keypad closes. The screen size is whatever slotResize last set, 800
    // by 600 before any resize.
    NumClavier keypad(clearText, m_screenWidth, m_screenHeight, nullptr);
    keypad.setPrompt(prompt, text, QString());
    keypad.exec();
    return keypad.getText();
}

bool ClassUsine::gatePassed(UsineConfig::Gate gate)
{
    // The code is typed on a keypad opened empty with clearText false, then judged per gate by
    // UsineConfig::codeAccepted. The server, WebSocket and camera editors share the Servers gate.
    return UsineConfig::codeAccepted(gate, typeOnKeypad(false, tr("Mot De Passe:"), QString()));
}

void ClassUsine::editOnKeyboard(QPushButton *button, const QString &prompt)
{
    // Whatever getText returns after the keyboard closes becomes the button text, the only place
    // the edited value is kept.
    ClassClavier keyboard(m_screenWidth, m_screenHeight, nullptr, true);
    keyboard.setPrompt(prompt, button->text());
    keyboard.exec();
    button->setText(keyboard.getText());
}

void ClassUsine::slotCompte()
{
    if (gatePassed(UsineConfig::Gate::Account))
        editOnKeyboard(m_compte, tr("Entrer le nouveau compte:"));
}

void ClassUsine::slotSerial()
{
    if (gatePassed(UsineConfig::Gate::Serial))
        m_serial->setText(typeOnKeypad(true, tr("Numéro de série"), m_serial->text()));
}

void ClassUsine::slotServeur()
{
    if (gatePassed(UsineConfig::Gate::Servers))
        editOnKeyboard(m_serveur, tr("Entrez le nom du serveur:"));
}

void ClassUsine::slotServeurWebSocket()
{
    if (gatePassed(UsineConfig::Gate::Servers))
        editOnKeyboard(m_webSocket, tr("Entrez le nom du serveur:"));
}

void ClassUsine::slotIpCamera()
{
    if (gatePassed(UsineConfig::Gate::Servers))
        editOnKeyboard(m_camera, tr("Entrez l'adresse IP de Ivrel:"));
}

void ClassUsine::slotReset()
{
    // Only arms the reset. Nothing on this screen disarms it; the next LectureParam does.
    if (gatePassed(UsineConfig::Gate::Reset))
        m_reset->setText(tr("RESET ACTIVE"));
}

void ClassUsine::slotSynch()
{
    // The one editor with no access-code check.
    m_telecommande->setText(typeOnKeypad(true, tr("Télécommande:"), m_telecommande->text()));
}

// ---- Save and close ----

void ClassUsine::slotSaveConfig()
{
    // Save first, then the notice, the restart request and finally m_quit, which by default quits
    // the application.
    m_config.save(shownValues(), m_reference);
    showMessageBox(tr("REDEMARRAGE DANS 3 Secondes"), 1, m_panelWidth, m_panelHeight, QString(), 0,
                   restartNoticeSeconds, this);
    slotReboot();
    m_quit();
}

void ClassUsine::slotReboot()
{
    setuppanel::requestRestart(this, QStringLiteral("ClassUsine->"));
}

void ClassUsine::slotAnnuler()
{
    // Hiding does not reload or clear edited values; only LectureParam does that.
    hide();
    lower();
    emit signalButtonAnnuler();
}

// ---- Layout ----

void ClassUsine::slotResize(int w, int h, int)
{
    // The rotation argument is ignored. Landscape 800x600 gives a 480 square panel at x =
    // (800-480)/2 = 160, y = (600-480)/2 = 60. Portrait 600x800 gives a full-width 600x480 panel
    // at y = (800-480)/2 = 160. A square screen takes the portrait branch.
    m_screenWidth = w;
    m_screenHeight = h;
    if (w > h) {
        m_panelWidth = int(0.8 * h);
        m_panelHeight = m_panelWidth;
        m_panelX = int((w - 0.8 * h) * 0.5);
        m_panelY = int((h - 0.8 * h) * 0.5);
    } else {
        m_panelWidth = w;
        m_panelHeight = int(0.8 * w);
        m_panelX = 0;
        m_panelY = int((h - 0.8 * w) * 0.5);
    }
    setGeometry(m_panelX, m_panelY, m_panelWidth, m_panelHeight);

    m_background->setPixmap(
        setuppanel::roundedPicture(QStringLiteral(":/images/MessageBlue.png"), QSize(m_panelWidth, m_panelHeight)));
    m_background->setScaledContents(true);

    // qMax keeps point sizes at least 1 on tiny panels. A 480-wide panel gets 480/75 = 6 for
    // captions and 480/65 = 7 for values.
    const QFont captionFont(QStringLiteral("ARIAL"), qMax(1, m_panelWidth / 75), QFont::Normal);
    const QFont valueFont(QStringLiteral("ARIAL"), qMax(1, m_panelWidth / 65), QFont::Bold);
    for (QLabel *caption : qAsConst(m_captions))
        caption->setFont(captionFont);
    for (QLabel *label : qAsConst(m_valueLabels))
        label->setFont(valueFont);
    for (QPushButton *button : qAsConst(m_valueButtons))
        button->setFont(valueFont);
    m_reset->setFont(valueFont);

    // A 480-wide panel gives 24-pixel icons.
    const QSize icon(m_panelWidth / 20, m_panelWidth / 20);
    m_valider->setIconSize(icon);
    m_annuler->setIconSize(icon);
}
