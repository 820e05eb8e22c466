#include "BenchField.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <stdexcept>

using namespace Qt::StringLiterals;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

bool spinUntil(const std::function<bool()> &done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

BenchField::BenchField(const QString &program) {
    m_process.start(program, {u"field"_s});
    if (!spinUntil([this] { return poll(), m_window != 0; })) throw std::runtime_error("the text field did not show");
}

BenchField::~BenchField() {
    m_process.kill();
    m_process.waitForFinished();
}

const QString &BenchField::text() {
    poll();
    return m_text;
}

void BenchField::poll() {
    m_process.waitForReadyRead(0);
    while (m_process.canReadLine()) {
        const QByteArray line = m_process.readLine().trimmed();
        if (line.startsWith("window ")) m_window = line.mid(7).toULongLong();
        if (line.startsWith("text ")) m_text = QString::fromUtf8(QByteArray::fromBase64(line.mid(5)));
    }
}
