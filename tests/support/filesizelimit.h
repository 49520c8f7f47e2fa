#pragma once

#include <csignal>
#include <sys/resource.h>

// Caps the size of every file this process writes while it lives, so that
// writes fail as on a full disk, even for root. The old limit comes back
// when it goes out of scope, whatever the test's outcome.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        if (getrlimit(RLIMIT_FSIZE, &m_saved) != 0)
            return;
        struct rlimit tiny = m_saved;
        tiny.rlim_cur = bytes;
        m_active = setrlimit(RLIMIT_FSIZE, &tiny) == 0;
    }
    ~FileSizeLimit()
    {
        if (m_active)
            setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_previousHandler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    bool isActive() const { return m_active; }

private:
    struct rlimit m_saved {};
    void (*m_previousHandler)(int) = SIG_DFL;
    bool m_active = false;
};
