#pragma once

#include "usineconfig.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

// The hidden factory set-up screen: the device's identity, and the account,
// serial number, servers, camera address and remote-control code behind
// access codes. A save writes what changed, asks for a restart and quits.
class ClassUsine : public QWidget
{
    Q_OBJECT
public:
    explicit ClassUsine(QWidget *parent = nullptr);
    ~ClassUsine() override;

    // What ends a save; tests replace it.
    void setQuitHook(std::function<void()> hook) { m_quit = std::move(hook); }
    // Seconds the restart notice stays up; tests shorten it.
    static inline int restartNoticeSeconds = 3;

    QRect panel() const { return QRect(m_panelX, m_panelY, m_panelWidth, m_panelHeight); }

signals:
    void signalButtonAnnuler();

public slots:
    void LectureParam(bool state);
    void slotResize(int w, int h, int rotation);
    void slotSaveConfig();
    void slotReboot();

private slots:
    void slotSerial();
    void slotCompte();
    void slotServeur();
    void slotServeurWebSocket();
    void slotIpCamera();
    void slotReset();
    void slotAnnuler();
    void slotSynch();

private:
    QPushButton *valueButton(const QString &name, const QString &text);
    bool gatePassed(UsineConfig::Gate gate);
    void editOnKeyboard(QPushButton *button, const QString &prompt);
    QString typeOnKeypad(bool clearText, const QString &prompt, const QString &text);
    UsineValues shownValues() const;
    void showValues(const UsineValues &values);

    int m_panelWidth = 0;
    int m_panelHeight = 0;
    int m_screenWidth = 800;
    int m_screenHeight = 600;
    int m_panelX = 0;
    int m_panelY = 0;

    QLabel *m_background = nullptr;
    QList<QLabel *> m_captions;
    QList<QLabel *> m_valueLabels;
    QList<QPushButton *> m_valueButtons;
    QPushButton *m_compte = nullptr;
    QPushButton *m_serial = nullptr;
    QLabel *m_marque = nullptr;
    QLabel *m_model = nullptr;
    QLabel *m_version = nullptr;
    QLabel *m_chemin = nullptr;
    QLabel *m_code = nullptr;
    QLabel *m_system = nullptr;
    QLabel *m_product = nullptr;
    QLabel *m_productVersion = nullptr;
    QLabel *m_kernel = nullptr;
    QPushButton *m_serveur = nullptr;
    QPushButton *m_webSocket = nullptr;
    QPushButton *m_camera = nullptr;
    QPushButton *m_telecommande = nullptr;
    QPushButton *m_reset = nullptr;
    QPushButton *m_annuler = nullptr;
    QPushButton *m_valider = nullptr;

    UsineConfig m_config;
    UsineValues m_reference;
    std::function<void()> m_quit;
};
