#pragma once

#include <QProcess>
#include <QString>

#include <functional>
#include <vector>

// What the desktop benchmarks share: the median of a run's samples, waiting on
// the event loop, and the text field another process shows (keys_bench's
// "field" mode), which reports its window and every change of its text.

double median(std::vector<double> values);

// Runs the event loop until `done` holds; false once `timeoutMs` has passed.
bool spinUntil(const std::function<bool()> &done, int timeoutMs = 10'000);

class BenchField {
public:
    // Starts `program field` and waits until its window is shown.
    explicit BenchField(const QString &program);
    ~BenchField();
    BenchField(const BenchField &) = delete;
    BenchField &operator=(const BenchField &) = delete;

    quint64 window() const { return m_window; }
    qint64 processId() const { return m_process.processId(); }
    // The field's text as last reported; reads what the process wrote since.
    const QString &text();

private:
    void poll();

    QProcess m_process;
    quint64 m_window = 0;
    QString m_text;
};
