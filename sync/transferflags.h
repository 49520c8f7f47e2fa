#pragma once

#include <QString>

// The transfer status a Controller reports by flag name: downloads, uploads
// and copies hold 1 busy, 2 done, 3 failed; IndicConnect 1 network failure,
// 2 answered; VitesseFichier the speed of the last large download.
struct TransferFlags
{
    int m_FLAG_FichierTelecharge = 0;
    int m_FLAG_FichierEnvoye = 0;
    int m_FLAG_Copy = 0;
    int m_FLAG_VitesseFichier = 0;
    int m_FLAG_IndicConnect = 0;

    // Stores the value under its name; false (nothing changed) for any other name.
    bool set(const QString &name, int value)
    {
        int *flag = nullptr;
        if (name == QLatin1String("m_FLAG_FichierTelecharge"))
            flag = &m_FLAG_FichierTelecharge;
        else if (name == QLatin1String("m_FLAG_FichierEnvoye"))
            flag = &m_FLAG_FichierEnvoye;
        else if (name == QLatin1String("m_FLAG_Copy"))
            flag = &m_FLAG_Copy;
        else if (name == QLatin1String("m_FLAG_VitesseFichier"))
            flag = &m_FLAG_VitesseFichier;
        else if (name == QLatin1String("m_FLAG_IndicConnect"))
            flag = &m_FLAG_IndicConnect;
        if (!flag)
            return false;
        *flag = value;
        return true;
    }
};
