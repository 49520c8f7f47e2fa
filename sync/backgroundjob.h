#pragma once

#include <chrono>
#include <functional>
#include <future>

// One task on a worker thread that a step machine polls at its ticks, so
// that hashing or copying large files never holds up the GUI thread. The task
// must touch nothing the GUI thread changes meanwhile.
template <typename T>
class BackgroundJob
{
public:
    void start(std::function<T()> task) { m_future = std::async(std::launch::async, std::move(task)); }
    bool started() const { return m_future.valid(); }
    bool ready() const
    {
        return m_future.valid() && m_future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }
    // The result; the job can be started again afterwards.
    T take() { return m_future.get(); }
    // Drops a result nobody took (the machine left the step that started
    // it), waiting for the task if it still runs.
    void discard()
    {
        if (m_future.valid())
            m_future.get();
    }

private:
    std::future<T> m_future;
};
