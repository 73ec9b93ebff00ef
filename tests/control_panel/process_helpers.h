#pragma once
// Starts this test program again as a child in one of its stand-in modes
// (see main_test.cpp) and reads what it reports on standard output.
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>

namespace zarvik::testing {

inline std::unique_ptr<QProcess> StartChild(const QStringList& args,
                                            const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
                                            const QString& program = QCoreApplication::applicationFilePath()) {
    auto p = std::make_unique<QProcess>();
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::SeparateChannels);
    p->start(program, args);
    p->waitForStarted(10000);
    return p;
}

// Waits until the child has written a line holding `text`; everything read so
// far is kept in `seen`.
inline bool WaitForOutput(QProcess& p, const QString& text, QString& seen, int ms = 30000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        seen += QString::fromUtf8(p.readAllStandardOutput());
        if (seen.contains(text)) return true;
        if (std::chrono::steady_clock::now() >= deadline || p.state() == QProcess::NotRunning) {
            seen += QString::fromUtf8(p.readAllStandardOutput());
            return seen.contains(text);
        }
        p.waitForReadyRead(50);
    }
}

}  // namespace zarvik::testing
